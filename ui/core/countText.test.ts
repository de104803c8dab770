import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { countText } from './countText';

describe('countText', () => {
  it.each([
    [0, 'thread', undefined, '0 threads'],
    [1, 'thread', undefined, '1 thread'],
    [2, 'thread', undefined, '2 threads'],
    [1, 'entry', 'entries', '1 entry'],
    [3, 'entry', 'entries', '3 entries'],
    [1, 'reply', 'replies', '1 reply'],
    [-1, 'day', undefined, '-1 days'],
  ] as const)('%i %s', (n, one, many, text) => {
    expect(countText(n, one, many)).toBe(text);
  });
});

// Every count the page draws goes through countText (or a helper like it): a
// number written straight before a plural noun reads "1 entries" when it is 1.
const NOUNS =
  'entries|days|files|videos|threads|posts|replies|images|items|boards|rules|hours|minutes|seconds|searches|matches|results|bookmarks|downloads|users|filters|records|collections|snapshots|pages|profiles|words|lines|errors|hits|sessions|visits|tabs';
const BARE_COUNT = new RegExp(`(\\$\\{[^}]*\\}|\\{[^{}]*\\})\\s+(new\\s+|read\\s+|saved\\s+|blocked\\s+)?(${NOUNS})\\b(?!\\s*=)`);

function sourceFiles(dir: string): string[] {
  const out: string[] = [];
  for (const name of readdirSync(dir)) {
    if (name === 'node_modules' || name === 'testing' || name === 'test' || name === 'build') continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...sourceFiles(path));
    else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) && !name.endsWith('.d.ts')) out.push(path);
  }
  return out;
}

describe('count texts', () => {
  it('no count is written straight before a plural noun', () => {
    const root = join(__dirname, '..');
    const bare: string[] = [];
    for (const file of sourceFiles(root)) {
      readFileSync(file, 'utf8')
        .split('\n')
        .forEach((line, i) => {
          const trimmed = line.trim();
          if (trimmed.startsWith('//') || trimmed.startsWith('*') || trimmed.startsWith('/*')) return;
          if (BARE_COUNT.test(line)) bare.push(`${relative(root, file)}:${i + 1}: ${trimmed}`);
        });
    }
    expect(bare).toEqual([]);
  });
});
