import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import type { NewFilterRule } from './filtersStore';

const KEY = 'driftwell-filters-v1';

async function freshStore() {
  vi.resetModules();
  const { useFiltersStore } = await import('./filtersStore');
  await flushPlatform();
  return useFiltersStore;
}

function saved() {
  return JSON.parse(fakePlatform.storeFile().saved.get(KEY) as string);
}

const keyword = (pattern: string): NewFilterRule => ({ enabled: true, type: 'keyword', action: 'hide', pattern });

describe('filter rules', () => {
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
  });

  it('adds, edits, toggles and removes rules in order of addition, persisting each change', async () => {
    const store = await freshStore();
    const a = store.getState().addFilter(keyword('  cats '));
    const b = store.getState().addFilter({ enabled: true, type: 'userId', action: 'highlight', pattern: 'ab12' });
    const c = store.getState().addFilter(keyword('cats'));
    expect([a.error, b.error, c.error]).toEqual([null, null, null]);
    expect(store.getState().filters.map((r) => [r.id, r.pattern])).toEqual([
      [a.id, 'cats'],
      [b.id, 'ab12'],
      [c.id, 'cats'],
    ]);
    expect(a.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

    expect(store.getState().updateFilter(a.id!, { pattern: '  dogs  ', caseSensitive: true })).toBeNull();
    store.getState().updateFilter(b.id!, { action: 'hide' });
    store.getState().updateFilter('unknown', { pattern: 'x' });
    store.getState().toggleEnabled(c.id!);
    store.getState().removeFilter(b.id!);
    expect(store.getState().filters).toEqual([
      { id: a.id, enabled: true, type: 'keyword', action: 'hide', pattern: 'dogs', caseSensitive: true },
      { id: c.id, enabled: false, type: 'keyword', action: 'hide', pattern: 'cats' },
    ]);
    await flushPlatform();
    expect(saved()).toEqual({
      state: { filters: store.getState().filters, profiles: [], activeProfileId: null },
      version: 0,
    });
  });

  it('refuses a regular expression that does not compile, with the message to show', async () => {
    const store = await freshStore();
    const refused = store.getState().addFilter({ enabled: true, type: 'regex', action: 'hide', pattern: '(oops' });
    expect(refused.id).toBeNull();
    expect(refused.error).toMatch(/^Invalid regular expression/);
    expect(store.getState().filters).toEqual([]);

    const kept = store.getState().addFilter({ enabled: true, type: 'regex', action: 'hide', pattern: '^ok' });
    expect(store.getState().updateFilter(kept.id!, { pattern: '[' })).toMatch(/^Invalid regular expression/);
    const asKeyword = store.getState().addFilter(keyword('(oops'));
    expect(store.getState().updateFilter(asKeyword.id!, { type: 'regex' })).toMatch(/^Invalid regular expression/);
    expect(store.getState().filters.map((r) => [r.type, r.pattern])).toEqual([
      ['regex', '^ok'],
      ['keyword', '(oops'],
    ]);
  });

  it('refuses a regular expression that cannot run in one pass, with the reason', async () => {
    const store = await freshStore();
    const refused = store.getState().addFilter({ enabled: true, type: 'regex', action: 'hide', pattern: '(ab)\\1' });
    expect(refused.error).toBe('This pattern cannot be used as a filter: backreferences (\\1, \\k<name>) are not supported in filters.');
    const kept = store.getState().addFilter({ enabled: true, type: 'regex', action: 'hide', pattern: '(a+)+$' });
    expect(kept.error).toBeNull();
    expect(store.getState().updateFilter(kept.id!, { pattern: 'cat(?!s)' })).toMatch(/^This pattern cannot be used as a filter: lookahead/);
    expect(store.getState().filters.map((r) => r.pattern)).toEqual(['(a+)+$']);
  });

  it('replaceFromSync takes lists and the active id as given and keeps what is not', async () => {
    const store = await freshStore();
    store.getState().addFilter(keyword('keep'));
    const foreign = [{ id: 'x', enabled: true, type: 'keyword', action: 'hide', pattern: ' raw ' }];
    store.getState().replaceFromSync({ filters: foreign, profiles: 'nope', activeProfileId: 7 });
    expect(store.getState().filters).toEqual(foreign);
    expect(store.getState().profiles).toEqual([]);
    store.getState().replaceFromSync({ filters: null, activeProfileId: 'p1' });
    expect(store.getState().filters).toEqual(foreign);
    expect(store.getState().activeProfileId).toBe('p1');
    store.getState().replaceFromSync({ activeProfileId: null });
    expect(store.getState().activeProfileId).toBeNull();
  });

  it('a rule added before the stored rules load is added to them, not put in their place', async () => {
    fakePlatform.seed(KEY, JSON.stringify({ state: { filters: [{ id: 's', ...keyword('stored') }] }, version: 0 }));
    vi.resetModules();
    const { useFiltersStore: store } = await import('./filtersStore');
    store.getState().addFilter(keyword('early'));
    await flushPlatform();
    expect(store.getState().filters.map((r) => r.pattern)).toEqual(['stored', 'early']);
    expect(store.getState().profiles).toEqual([]);
    expect(saved().state.filters.map((r: { pattern: string }) => r.pattern)).toEqual(['stored', 'early']);
  });
});

describe('filter profiles', () => {
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
  });

  it('saves, loads, overwrites and deletes profiles, tracking the active one', async () => {
    const store = await freshStore();
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      vi.setSystemTime(1_000);
      store.getState().addFilter(keyword('one'));
      const first = store.getState().createProfileFromCurrent('  Work  ');
      store.getState().addFilter(keyword('two'));
      const second = store.getState().createProfileFromCurrent('');
      const third = store.getState().createProfileFromCurrent('   ');
      let s = store.getState();
      expect(s.profiles.map((p) => [p.name, p.filters.length])).toEqual([
        ['Profile 3', 2],
        ['Profile 2', 2],
        ['Work', 1],
      ]);
      expect(s.activeProfileId).toBe(third);
      expect(s.profiles[2].filters[0]).toEqual(s.filters[0]);
      expect(s.profiles[2].filters[0]).not.toBe(s.filters[0]);

      store.getState().loadProfile(first);
      expect(store.getState().filters.map((r) => r.pattern)).toEqual(['one']);
      expect(store.getState().activeProfileId).toBe(first);

      // Editing the rules leaves the loaded profile as it was.
      store.getState().addFilter(keyword('three'));
      expect(store.getState().profiles[2].filters).toHaveLength(1);
      expect(store.getState().activeProfileId).toBe(first);

      vi.setSystemTime(5_000);
      store.getState().overwriteProfileFromCurrent(second);
      s = store.getState();
      expect(s.profiles.map((p) => p.id)).toEqual([third, second, first]);
      expect(s.profiles[1]).toMatchObject({ createdAt: 1_000, updatedAt: 5_000 });
      expect(s.profiles[1].filters.map((r) => r.pattern)).toEqual(['one', 'three']);
      expect(s.activeProfileId).toBe(second);

      store.getState().loadProfile('missing');
      store.getState().overwriteProfileFromCurrent('missing');
      expect(store.getState().activeProfileId).toBe(second);

      store.getState().deleteProfile(first);
      expect(store.getState().activeProfileId).toBe(second);
      store.getState().deleteProfile(second);
      s = store.getState();
      expect(s.activeProfileId).toBeNull();
      expect(s.profiles.map((p) => p.id)).toEqual([third]);
      expect(s.filters.map((r) => r.pattern)).toEqual(['one', 'three']);

      store.getState().clearAll();
      expect(store.getState().filters).toEqual([]);
      expect(store.getState().profiles).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
    await flushPlatform();
    expect(Object.keys(saved().state)).toEqual(['filters', 'profiles', 'activeProfileId']);
    expect(saved().state.profiles).toHaveLength(1);
  });
});
