import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { normalizeBoardViewMode, normalizeLanguage, normalizeThreadViewMode } from './normalizers';

const KEY = 'driftwell-settings-v1';

async function loadWith(state: Record<string, unknown> | null) {
  fakePlatform.reset();
  localStorage.clear();
  if (state) fakePlatform.seed(KEY, JSON.stringify({ state, version: 0 }));
  vi.resetModules();
  const { useSettingsStore } = await import('./settingsStore');
  await flushPlatform();
  return useSettingsStore;
}

describe('settings migration on load', () => {
  it('starts with every default, revision 2 and hasHydrated once the empty read answers, writing nothing', async () => {
    const store = await loadWith(null);
    const s = store.getState();
    expect([s.defaultsRevision, s.theme, s.favoriteBoards, s.hasHydrated]).toEqual([2, 'dark', ['v', 'g', 'a', 'co', 'tv'], true]);
    expect(fakePlatform.storeFile().calls.some((c) => c.op === 'set')).toBe(false);
  });

  it('brings a record from before revision 2 up to date', async () => {
    const store = await loadWith({ autoplayVideos: true, showThreadLifetime: false, showThreadMinimap: true, theme: 'light' });
    const s = store.getState();
    expect({
      autoplayVideos: s.autoplayVideos,
      showThreadLifetime: s.showThreadLifetime,
      showThreadMinimap: s.showThreadMinimap,
      showThreadScrollButtons: s.showThreadScrollButtons,
      defaultsRevision: s.defaultsRevision,
      theme: s.theme,
    }).toEqual({
      autoplayVideos: false,
      showThreadLifetime: false,
      showThreadMinimap: true,
      showThreadScrollButtons: false,
      defaultsRevision: 2,
      theme: 'light',
    });
  });

  it('leaves a revision 2 record alone but normalises the three view and language keys', async () => {
    const store = await loadWith({
      defaultsRevision: 2,
      autoplayVideos: true,
      defaultBoardViewMode: '  Large Card ',
      defaultThreadViewMode: 'List',
      translationTargetLanguage: 'pt-BR',
    });
    const s = store.getState();
    expect([s.autoplayVideos, s.defaultBoardViewMode, s.defaultThreadViewMode, s.translationTargetLanguage]).toEqual([
      true,
      'large',
      'normal',
      'pt',
    ]);
  });

  // Other sources are offered only with NSFW content shown: a record that says
  // otherwise (an older file, a hand edit) would list one source's boards under
  // another's name.
  const sources: [string, Record<string, unknown>, string][] = [
    ['a non-default source with NSFW hidden falls back to 4chan', { selectedSource: '2chan', showNsfw: false }, '4chan'],
    ['a non-default source with NSFW shown stays', { selectedSource: '2chan', showNsfw: true }, '2chan'],
    ['a source with NSFW left at its default (hidden) falls back', { selectedSource: 'lainchan' }, '4chan'],
  ];
  it.each(sources)('%s', async (_name, record, source) => {
    const store = await loadWith({ defaultsRevision: 2, ...record });
    expect(store.getState().selectedSource).toBe(source);
  });
});

describe('settings normalisers', () => {
  it.each([
    ['Large Card', 'large'],
    [' largecard ', 'large'],
    ['GALLERY', 'gallery'],
    ['grid', 'catalog'],
    ['', 'catalog'],
    [undefined, 'catalog'],
  ])('board view mode %j -> %s', (value, expected) => expect(normalizeBoardViewMode(value)).toBe(expected));

  it.each([
    ['List', 'normal'],
    ['compact', 'compact'],
    ['Gallery', 'gallery'],
    ['tree', 'normal'],
  ])('thread view mode %j -> %s', (value, expected) => expect(normalizeThreadViewMode(value)).toBe(expected));

  it.each([
    ['pt-BR', 'pt'],
    ['ZH_tw', 'zh'],
    ['AUTO', 'system'],
    ['-x', 'system'],
    ['  ', 'system'],
    ['tlh', 'tlh'],
  ])('language %j -> %s', (value, expected) => expect(normalizeLanguage(value)).toBe(expected));
});

describe('settings actions', () => {
  beforeEach(() => {
    fakePlatform.reset();
  });

  it('turning NSFW off returns to 4chan in the same change; turning it on leaves the source', async () => {
    const store = await loadWith({ defaultsRevision: 2, showNsfw: true, selectedSource: '8kun' });
    const seen: [boolean, string][] = [];
    const unsubscribe = store.subscribe((s) => seen.push([s.showNsfw, s.selectedSource]));
    store.getState().setShowNsfw(false);
    store.getState().setShowNsfw(true);
    unsubscribe();
    expect(seen).toEqual([
      [false, '4chan'],
      [true, '4chan'],
    ]);
    store.getState().setShowNsfw(false);
    store.getState().setSelectedSource('kohlchan');
    expect(store.getState().selectedSource).toBe('kohlchan');
  });

  it('toggles a favourite board out, then back in at the end', async () => {
    const store = await loadWith(null);
    store.getState().toggleFavoriteBoard('g');
    expect(store.getState().favoriteBoards).toEqual(['v', 'a', 'co', 'tv']);
    store.getState().toggleFavoriteBoard('g');
    expect(store.getState().favoriteBoards).toEqual(['v', 'a', 'co', 'tv', 'g']);
  });

  it('resets only the layout keys', async () => {
    const store = await loadWith({
      defaultsRevision: 2,
      theme: 'light',
      accentColor: 'navy',
      showNsfw: true,
      favoriteBoards: ['x'],
      downloadsImagesFolder: 'Pics',
      catalogPaneWidth: 700,
      useTriPaneLayout: false,
      sidebarCollapsed: true,
      defaultBoardViewMode: 'list',
      showThreadMinimap: true,
    });
    store.getState().resetUiLayout();
    const s = store.getState();
    expect([s.theme, s.accentColor, s.showNsfw, s.favoriteBoards, s.downloadsImagesFolder]).toEqual([
      'light',
      'navy',
      true,
      ['x'],
      'Pics',
    ]);
    expect([s.catalogPaneWidth, s.useTriPaneLayout, s.sidebarCollapsed, s.defaultBoardViewMode, s.showThreadMinimap]).toEqual([
      480,
      true,
      false,
      'catalog',
      false,
    ]);
  });

  it('refuses a font scale or line height that is no finite positive number, on a setter and on load', async () => {
    let store = await loadWith({ defaultsRevision: 2, fontScale: -1, lineHeight: 'tall' });
    expect([store.getState().fontScale, store.getState().lineHeight]).toEqual([1, 1.5]);
    for (const bad of [0, -0.5, Number.NaN, Number.POSITIVE_INFINITY]) {
      store.getState().setFontScale(bad);
      store.getState().setLineHeight(bad);
    }
    expect([store.getState().fontScale, store.getState().lineHeight]).toEqual([1, 1.5]);
    store = await loadWith({ defaultsRevision: 2, fontScale: 1.25, lineHeight: 4 });
    expect([store.getState().fontScale, store.getState().lineHeight]).toEqual([1.25, 4]);
  });

  it('gives the accent hex, with blue for an unknown key, and stores values unclamped', async () => {
    const store = await loadWith(null);
    store.getState().setAccentColor('navy');
    expect(store.getState().getAccentHex()).toBe('#000080');
    store.getState().setAccentColor('chartreuse');
    expect(store.getState().getAccentHex()).toBe('#0a84ff');
    store.getState().setFontScale(3);
    expect(store.getState().fontScale).toBe(3);
  });
});
