import { describe, expect, it } from 'vitest';
import { isMacPlatform, shortcutHint } from './shortcutHint';

describe('shortcut hints', () => {
  it.each([
    ['Linux x86_64', 'Ctrl+K'],
    ['Win32', 'Ctrl+K'],
    ['', 'Ctrl+K'],
    ['MacIntel', '⌘K'],
    ['iPad', '⌘K'],
  ])('on %j read %s', (platform, hint) => {
    expect(shortcutHint('K', isMacPlatform(platform))).toBe(hint);
  });
});
