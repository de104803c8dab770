import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPlatform } from '../../test/fakePlatform';
import { defaultSettings } from '../settings/appSettings';
import { useSettingsStore } from '../settings/settingsStore';
import { ThemeProvider } from './ThemeProvider';

// A controllable "(prefers-color-scheme: dark)".
function stubColorScheme(initiallyDark: boolean) {
  const listeners = new Set<(e: { matches: boolean }) => void>();
  const query = {
    matches: initiallyDark,
    addEventListener: (_: string, l: (e: { matches: boolean }) => void) => listeners.add(l),
    removeEventListener: (_: string, l: (e: { matches: boolean }) => void) => listeners.delete(l),
  };
  vi.stubGlobal('matchMedia', () => query);
  return {
    set(dark: boolean) {
      query.matches = dark;
      act(() => listeners.forEach((l) => l({ matches: dark })));
    },
    listeners,
  };
}

async function mountTheme() {
  await flushPlatform();
  useSettingsStore.setState(defaultSettings);
  render(
    <ThemeProvider>
      <p>child</p>
    </ThemeProvider>,
  );
  const set = (patch: Record<string, unknown>) =>
    act(() => {
      useSettingsStore.setState(patch);
    });
  return { set };
}

const root = document.documentElement;

describe('ThemeProvider output on the root element', () => {
  beforeEach(() => {
    root.className = '';
    root.removeAttribute('style');
  });
  afterEach(() => vi.unstubAllGlobals());

  it('draws the defaults: dark, blue accent, 16 px, line height 1.5, the system stack', async () => {
    stubColorScheme(false);
    await mountTheme();
    expect(root.classList.contains('dark')).toBe(true);
    expect(root.style.colorScheme).toBe('dark');
    expect(root.style.getPropertyValue('--accent')).toBe('#0a84ff');
    expect(root.style.fontSize).toBe('16px');
    expect(root.style.lineHeight).toBe('1.5');
    expect(root.style.fontFamily).toContain('Avenir Next');
  });

  it.each([
    [{ theme: 'light' }, { dark: false }],
    [{ theme: 'sepia' }, { dark: false }],
    [{ fontScale: 0.8 }, { fontSize: '12.8px' }],
    [{ fontScale: 1.5 }, { fontSize: '24px' }],
    // Stored or imported values outside the sliders' ranges are applied at the nearest end.
    [{ fontScale: 40 }, { fontSize: '24px' }],
    [{ fontScale: 0.01 }, { fontSize: '12.8px' }],
    [{ fontScale: -2 }, { fontSize: '16px' }],
    [{ fontScale: 'big' }, { fontSize: '16px' }],
    [{ lineHeight: 9 }, { lineHeight: '2' }],
    [{ lineHeight: 0.2 }, { lineHeight: '1' }],
    [{ lineHeight: null }, { lineHeight: '1.5' }],
    [{ fontDesign: 'mono' }, { font: 'JetBrains Mono' }],
    [{ fontDesign: 'comic' }, { font: 'Avenir Next' }],
    // The accent's text shades and fill: navy is lifted for the dark theme, yellow's fill carries near-black text.
    [{ accentColor: 'navy' }, { accent: '#000080', accentTextLight: '#000080', accentTextDark: '#7a7abd', accentFill: '#000080', accentOn: '#ffffff' }],
    [{ accentColor: 'yellow' }, { accent: '#ffcc00', accentTextLight: '#856a00', accentTextDark: '#ffcc00', accentFill: '#ffcc00', accentOn: '#09090b' }],
    [{ accentColor: 'nope' }, { accent: '#0a84ff', accentTextLight: '#0867c7', accentFill: '#0975e3', accentOn: '#ffffff', greentextLight: '#136a2a', greentextDark: '#34c759' }],
    [{ trueBlackMode: true, theme: 'light' }, { dark: false, trueBlack: true }],
    [{ reduceMotion: true }, { reduceMotion: true }],
  ])('%o gives %o', async (patch, expected) => {
    stubColorScheme(false);
    const { set } = await mountTheme();
    set(patch);
    const seen = {
      dark: root.classList.contains('dark'),
      trueBlack: root.classList.contains('true-black'),
      reduceMotion: root.classList.contains('reduce-motion'),
      fontSize: root.style.fontSize,
      lineHeight: root.style.lineHeight,
      font: root.style.fontFamily,
      accent: root.style.getPropertyValue('--accent'),
      accentTextLight: root.style.getPropertyValue('--accent-text-light'),
      accentTextDark: root.style.getPropertyValue('--accent-text-dark'),
      accentFill: root.style.getPropertyValue('--accent-fill'),
      accentOn: root.style.getPropertyValue('--accent-on'),
      greentextLight: root.style.getPropertyValue('--greentext-light'),
      greentextDark: root.style.getPropertyValue('--greentext-dark'),
    };
    for (const [k, v] of Object.entries(expected)) {
      if (k === 'font') expect(seen.font).toContain(v);
      else expect(seen[k as keyof typeof seen]).toBe(v);
    }
  });

  it('until the settings have loaded, draws the look the host read from the store file, not the defaults', async () => {
    stubColorScheme(false);
    vi.stubGlobal('__DW_START_LOOK__', { theme: 'light', trueBlackMode: false });
    const { set } = await mountTheme();
    set({ hasHydrated: false, theme: 'dark' });
    expect(root.classList.contains('dark')).toBe(false);
    expect(root.style.colorScheme).toBe('light');
    // Loaded: the settings rule from then on.
    set({ hasHydrated: true, theme: 'dark', trueBlackMode: true });
    expect(root.classList.contains('dark')).toBe(true);
    expect(root.classList.contains('true-black')).toBe(true);
  });

  it('follows the operating system while the theme is "system", and stops when it is not', async () => {
    const scheme = stubColorScheme(true);
    const { set } = await mountTheme();
    set({ theme: 'system' });
    expect(root.classList.contains('dark')).toBe(true);
    scheme.set(false);
    expect(root.classList.contains('dark')).toBe(false);
    expect(root.style.colorScheme).toBe('light');
    set({ theme: 'light' });
    expect(scheme.listeners.size).toBe(0);
  });
});
