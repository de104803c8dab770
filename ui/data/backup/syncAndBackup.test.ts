import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { persistKeys } from '../../core/persist/persistKeys';
import { MAX_IMPORT_BYTES } from './importedRecords';

const bookmark = (boardId: string, postNo: number, extra: Record<string, unknown> = {}) => ({
  id: `${boardId}/${postNo}`,
  boardId,
  threadNo: 100,
  postNo,
  timestamp: 1_700_000_000_000 + postNo,
  postSnippet: `post ${postNo}`,
  ...extra,
});
const rule = (id: string, extra: Record<string, unknown> = {}) => ({ id, enabled: true, type: 'keyword', action: 'hide', pattern: id, ...extra });
const meta = (boardId: string, threadNo: number, savedAt: number) => ({
  id: `${boardId}/${threadNo}`,
  boardId,
  threadNo,
  title: `Thread ${threadNo}`,
  snippet: 'words',
  postCount: 3,
  lastPostNo: threadNo + 2,
  bumpLimit: 300,
  savedAt,
});

/** An installation with something in every store a file touches. */
const SEED = {
  [persistKeys.settings]: { defaultsRevision: 2, theme: 'light', fontScale: 1.2, showNsfw: true, selectedSource: '8kun', favoriteBoards: ['g', 'tv'], sidebarCollapsed: true },
  [persistKeys.bookmarks]: { bookmarks: [bookmark('g', 2, { thumbnailUrl: 'http://127.0.0.1/t.jpg' }), bookmark('g', 1)] },
  [persistKeys.filters]: {
    filters: [rule('spam'), rule('re', { type: 'regex', pattern: '^a+$', caseSensitive: true, action: 'highlight' })],
    profiles: [{ id: 'p1', name: 'Work', filters: [rule('spam')], createdAt: 5, updatedAt: 6 }],
    activeProfileId: 'p1',
  },
  [persistKeys.history]: { entries: [{ id: 'g/100', boardId: 'g', threadNo: 100, lastPostNo: 101, totalPosts: 2, timestamp: 9, title: 't', lastReadPostNo: 101 }] },
  [persistKeys.hiddenPosts]: { hiddenPosts: [{ boardId: 'g', postNo: 5, threadNo: 100, hiddenAt: 3, snippet: 's' }] },
};
const SNAPSHOTS = { snapshots: [{ ...meta('g', 50, 20), posts: [{ no: 50, resto: 0 }] }, { ...meta('v', 7, 10), posts: [{ no: 7, resto: 0 }] }], maxSnapshots: 25 };

async function installation({ seed = SEED }: { seed?: Record<string, unknown> } = {}) {
  fakePlatform.reset();
  localStorage.clear();
  for (const [key, state] of Object.entries(seed)) fakePlatform.seed(key, JSON.stringify({ state, version: 0 }));
  if (seed === SEED) fakePlatform.seed(persistKeys.archives, JSON.stringify({ state: SNAPSHOTS, version: 0 }), 'archives.json');
  vi.resetModules();
  const sync = await import('./syncPack');
  const backup = await import('./backupFile');
  const stores = {
    settings: (await import('../../core/settings/settingsStore')).useSettingsStore,
    bookmarks: (await import('../library')).useBookmarksStore,
    filters: (await import('../filters')).useFiltersStore,
    archives: (await import('../library')).useArchiveStore,
    stats: (await import('../library')).useStatsStore,
    history: (await import('../library')).useHistoryStore,
    hidden: (await import('../library')).useHiddenPostsStore,
    watcher: (await import('../filters')).useFilterWatcherStore,
  };
  const { pickSettings } = await import('../../core/settings/appSettings');
  await flushPlatform();
  /** What a file could change, as plain data. */
  const everything = () =>
    structuredClone({
      settings: pickSettings(stores.settings.getState()),
      bookmarks: stores.bookmarks.getState().bookmarks,
      bookmarkIds: [...stores.bookmarks.getState().bookmarkIds],
      filters: stores.filters.getState().filters,
      profiles: stores.filters.getState().profiles,
      activeProfileId: stores.filters.getState().activeProfileId,
      snapshots: stores.archives.getState().snapshots,
      tracking: stores.stats.getState().trackingEnabled,
      history: stores.history.getState().entries,
      hidden: stores.hidden.getState().hiddenPosts,
      watcher: stores.watcher.getState().patterns,
    });
  /** How many writes the store files took since the last call. */
  let seen = 0;
  const writes = async () => {
    await flushPlatform();
    const all = [...fakePlatform.stores.values()].flatMap((f) => f.calls.filter((c) => c.op === 'set'));
    const fresh = all.slice(seen);
    seen = all.length;
    return fresh.map((c) => c.key);
  };
  await writes();
  return { sync, backup, stores, everything, writes };
}

beforeEach(() => {
  vi.useRealTimers();
});

const pack = (body: Record<string, unknown>) => JSON.stringify({ version: 1, ...body });

describe('a file that is refused changes nothing and says why', () => {
  const refused: [string, () => string, string, string][] = [
    ['empty', () => '', 'Invalid sync pack. The file is empty.', 'Invalid backup file. The file is empty.'],
    ['white space', () => ' \n', 'Invalid sync pack. The file is empty.', 'Invalid backup file. The file is empty.'],
    ['not JSON', () => 'version: 1', 'Invalid sync pack. The file is not valid JSON.', 'Invalid backup file. The file is not valid JSON.'],
    ['truncated', () => pack({ bookmarks: [bookmark('a', 1)] }).slice(0, -3), 'Invalid sync pack. The file is not valid JSON.', 'Invalid backup file. The file is not valid JSON.'],
    ['null', () => 'null', 'Invalid sync pack. The file holds null.', 'Invalid backup file. The file holds null.'],
    ['a list', () => '[]', 'Unsupported sync pack version. The file holds a list, not an object with a version.', 'Unsupported backup version. The file holds a list, not an object with a version.'],
    ['a number', () => '5', 'Unsupported sync pack version. The file holds a number, not an object with a version.', 'Unsupported backup version. The file holds a number, not an object with a version.'],
    ['no version', () => '{"bookmarks":[]}', 'Unsupported sync pack version. The file gives no version.', 'Unsupported backup version. The file gives no version.'],
    ['version 2', () => '{"version":2}', 'Unsupported sync pack version. The file gives the version 2; this installation reads version 1.', 'Unsupported backup version. The file gives the version 2; this installation reads version 1.'],
    ['version "1"', () => '{"version":"1"}', 'Unsupported sync pack version. The file gives the version "1"; this installation reads version 1.', 'Unsupported backup version. The file gives the version "1"; this installation reads version 1.'],
    ['over 16 MiB', () => pack({ bookmarks: [] }).padEnd(MAX_IMPORT_BYTES + 1, ' '), 'Invalid sync pack. The file is larger than 16 MiB.', 'Invalid backup file. The file is larger than 16 MiB.'],
    [
      'bookmarks of which none reads',
      () => pack({ settings: { theme: 'dark' }, bookmarks: [null, 5, 'g/1', bookmark('g', 0), { ...bookmark('g', 9), timestamp: '2024' }] }),
      "Invalid sync pack. None of the file's 5 bookmarks could be read.",
      "Invalid backup file. None of the file's 5 bookmarks could be read.",
    ],
  ];

  it.each(refused)('%s', async (_name, text, syncError, backupError) => {
    const { sync, backup, everything, writes } = await installation();
    const before = everything();
    expect(sync.applySyncPack(text())).toEqual({ success: false, error: syncError });
    expect(backup.restoreBackup(text())).toEqual({ success: false, error: backupError });
    expect(everything()).toEqual(before);
    expect(await writes()).toEqual([]);
  });

  it.each([
    // A regex rule that cannot run is kept (inert); one whose pattern is no text does not read.
    ['filter rules', { filters: [rule('bad', { type: 'regex', pattern: 7 }), rule('', {}), rule('x', { type: 'md5' })] }, "None of the file's 3 filter rules could be read."],
    ['filter profiles', { filterProfiles: [{ id: 'p', name: 'No rules list' }] }, "None of the file's 1 filter profile could be read."],
    ['archive records', { archiveMetadata: [{ ...meta('g', 1, 1), id: 'g/2' }, { id: '__proto__' }] }, "None of the file's 2 archive records could be read."],
  ])('a sync pack whose %s all fail to read', async (_name, body, reason) => {
    const { sync, everything, writes } = await installation();
    const before = everything();
    expect(sync.applySyncPack(pack({ settings: { theme: 'dark' }, bookmarks: [bookmark('z', 1)], ...body }))).toEqual({ success: false, error: `Invalid sync pack. ${reason}` });
    expect(everything()).toEqual(before);
    expect(await writes()).toEqual([]);
  });

  it('a change that throws while applying puts every store back', async () => {
    const { sync, backup, stores, everything } = await installation();
    const before = everything();
    stores.archives.setState({ mergeMetadataSnapshots: () => { throw new Error('disk full'); } });
    const text = pack({ settings: { theme: 'dark', showNsfw: false }, bookmarks: [bookmark('z', 1)], filters: [], archiveMetadata: [meta('z', 1, 1)] });
    expect(sync.applySyncPack(text)).toEqual({ success: false, error: 'Invalid sync pack. Applying it failed (disk full); nothing was changed.' });
    stores.bookmarks.setState({ addBookmarks: () => { throw new Error('no room'); } });
    expect(backup.restoreBackup(text)).toEqual({ success: false, error: 'Invalid backup file. Applying it failed (no room); nothing was changed.' });
    expect(everything()).toEqual(before);
  });

  it('keys such as __proto__ have no effect anywhere', async () => {
    const { sync, backup, stores, everything } = await installation();
    const before = everything();
    const text =
      '{"version":1,"__proto__":{"polluted":1},"settings":{"__proto__":{"theme":"dark"},"constructor":{"x":1}},' +
      '"archiveMetadata":[{"id":"g/50","boardId":"g","threadNo":50,"__proto__":{"posts":[{"no":1}]},"savedAt":20,"evil":"<b>"}]}';
    expect(sync.applySyncPack(text)).toEqual({ success: true, summary: 'Synced 0 bookmarks, 0 filters, and 1 archive record.' });
    expect(backup.restoreBackup(text).success).toBe(true);
    expect(everything()).toEqual(before);
    const snap = stores.archives.getState().getSnapshot('g/50')!;
    expect([Object.getPrototypeOf(snap) === Object.prototype, Object.hasOwn(snap, 'evil'), Object.hasOwn(snap, '__proto__')]).toEqual([true, false, false]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});

describe('round trips', () => {
  it('a sync pack made here and applied here changes nothing, in either form', async () => {
    const { sync, everything } = await installation();
    const before = everything();
    const made = sync.createSyncPack();
    expect(Object.keys(made)).toEqual(['version', 'exportedAt', 'settings', 'bookmarks', 'filters', 'filterProfiles', 'activeFilterProfileId', 'archiveMetadata']);
    expect(Object.keys(made.settings)).toEqual([...sync.SYNC_SETTING_KEYS]);
    expect(Object.keys(made.archiveMetadata[0])).toEqual(['id', 'boardId', 'threadNo', 'title', 'snippet', 'postCount', 'lastPostNo', 'bumpLimit', 'savedAt']);
    const compact = sync.compactSyncPack(made);
    expect(compact).not.toMatch(/\n|": /);
    expect(sync.applySyncPack(compact)).toEqual({ success: true, summary: 'Synced 2 bookmarks, 2 filters, and 2 archive records.' });
    expect(sync.applySyncPack(sync.syncPackFileText())).toEqual({ success: true, summary: 'Synced 2 bookmarks, 2 filters, and 2 archive records.' });
    expect(everything()).toEqual(before);
  });

  it('a backup made here and restored here changes nothing and says what it did and did not restore', async () => {
    const { backup, everything } = await installation();
    const before = everything();
    const made = backup.createBackup();
    expect(Object.keys(made)).toEqual(['version', 'exportedAt', 'settings', 'bookmarks', 'history', 'filters', 'filterWatcherPatterns', 'hiddenPosts']);
    expect(Object.keys(made.settings)).toEqual([...backup.BACKUP_SETTING_KEYS, 'statsTrackingEnabled']);
    const text = backup.backupFileText(made);
    expect(text.split('\n')[1]).toBe('  "version": 1,');
    expect(backup.restoreBackup(text)).toEqual({
      success: true,
      summary:
        'Backup restored successfully. Applied 28 settings and added 0 bookmarks (2 were already saved). ' +
        'History, filter rules and hidden posts in the file are not restored.',
    });
    expect(everything()).toEqual(before);
  });

  it('names both files by the UTC date of the moment, also where the local date is another', async () => {
    const { sync, backup } = await installation({ seed: {} });
    const zone = process.env.TZ;
    // Five hours behind UTC (the sign of these zone names is inverted).
    process.env.TZ = 'Etc/GMT+5';
    try {
      const late = new Date('2024-03-01T04:30:00Z');
      expect([late.getDate(), late.getHours()]).toEqual([29, 23]); // the zone is in effect: 23:30 on 29 February
      expect([sync.syncPackFileName(late), backup.backupFileName(late)]).toEqual(['driftwell-sync-pack-2024-03-01.json', 'driftwell-backup-2024-03-01.json']);
    } finally {
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    }
  });
});

describe('a sync pack from elsewhere', () => {
  it('keeps the well-formed records, drops the rest and counts both', async () => {
    const { sync, stores } = await installation();
    const result = sync.applySyncPack(
      pack({
        bookmarks: [
          bookmark('a', 1, { thumbnailUrl: 7, extra: 'dropped' }),
          bookmark('a', 1),
          { ...bookmark('a', 2), postNo: '2' },
          { ...bookmark('a', 3), boardId: '' },
          { ...bookmark('a', 4), timestamp: 1e300 },
          { boardId: 'b', threadNo: 8, postNo: 9, timestamp: 4, thumbnailUrl: null },
        ],
        filters: [rule('ok'), rule('re', { type: 'regex', pattern: '[' }), rule('ok'), rule('case', { caseSensitive: 'yes' }), rule('padded', { pattern: '  word  ' })],
        filterProfiles: [
          { id: 'p2', name: 'Mixed', filters: [rule('kept'), { id: 'x' }], createdAt: 1, updatedAt: 2 },
          { id: 'p3', name: { text: 'object name' }, filters: [], createdAt: 1, updatedAt: 2 },
        ],
        activeFilterProfileId: 'p2',
        archiveMetadata: [meta('g', 50, 99), { ...meta('g', 60, 1), title: 7, postCount: -1, savedAt: 'today', extra: 1 }, { id: 'g/70' }],
      }),
    );
    expect(result).toEqual({
      success: true,
      summary: 'Synced 2 bookmarks, 3 filters, and 2 archive records. Skipped 9 malformed records. Kept 1 filter rule whose pattern filters cannot use, matching nothing (each says why in Settings): "[".',
    });
    const s = stores.bookmarks.getState();
    expect(s.bookmarks).toEqual([
      { id: 'a/1', boardId: 'a', threadNo: 100, postNo: 1, timestamp: 1_700_000_000_001, postSnippet: 'post 1' },
      { id: 'b/9', boardId: 'b', threadNo: 8, postNo: 9, timestamp: 4, postSnippet: '' },
    ]);
    expect([...s.bookmarkIds]).toEqual(['a/1', 'b/9']);
    const f = stores.filters.getState();
    expect(f.filters).toEqual([rule('ok'), rule('re', { type: 'regex', pattern: '[' }), rule('padded', { pattern: 'word' })]);
    expect(f.profiles).toEqual([{ id: 'p2', name: 'Mixed', filters: [rule('kept')], createdAt: 1, updatedAt: 2 }]);
    expect(f.activeProfileId).toBe('p2');
    const snaps = stores.archives.getState().snapshots;
    expect(snaps.map((x) => [x.id, x.savedAt, x.posts.length])).toEqual([['g/50', 99, 1], ['v/7', 10, 1], ['g/60', 0, 0]]);
    expect(snaps[2]).toEqual({ id: 'g/60', boardId: 'g', threadNo: 60, title: '7', snippet: 'words', postCount: 0, lastPostNo: 62, bumpLimit: 300, savedAt: 0, posts: [] });
  });

  it('keeps the regex rules that cannot run safely, inert, with a notice, beside the rest', async () => {
    const { sync, stores } = await installation();
    const unsafe = [rule('nested', { type: 'regex', pattern: '(a)\\1' }), rule('ahead', { type: 'regex', pattern: 'cat(?=s)' })];
    const profile = { id: 'p9', name: 'Risky', filters: [rule('fine', { type: 'regex', pattern: '(a+)+$' }), rule('back', { type: 'regex', pattern: '(?<x>a)\\k<x>' })], createdAt: 1, updatedAt: 2 };
    const many = ['a(?=1)', 'a(?=2)', 'a(?=3)', 'a(?=4)'].map((pattern, i) => rule(`m${i}`, { type: 'regex', pattern }));
    expect(sync.applySyncPack(pack({ filters: unsafe, filterProfiles: [profile] }))).toEqual({
      success: true,
      summary:
        'Synced 0 bookmarks, 2 filters, and 0 archive records. ' +
        'Kept 3 filter rules whose pattern filters cannot use, matching nothing (each says why in Settings): "(a)\\\\1", "cat(?=s)", "(?<x>a)\\\\k<x>".',
    });
    expect(stores.filters.getState().filters).toEqual(unsafe);
    expect(stores.filters.getState().profiles).toEqual([profile]);
    expect(sync.applySyncPack(pack({ filters: [rule('ok'), ...many] }))).toEqual({
      success: true,
      summary:
        'Synced 0 bookmarks, 5 filters, and 0 archive records. ' +
        'Kept 4 filter rules whose pattern filters cannot use, matching nothing (each says why in Settings): "a(?=1)", "a(?=2)", "a(?=3)" and 1 more.',
    });
  });

  it('leaves every list it lacks or holds as no list as it is, and the active profile when the pack names none', async () => {
    const { sync, everything } = await installation();
    const before = everything();
    expect(sync.applySyncPack(pack({ bookmarks: 'all of them', filters: {}, filterProfiles: null }))).toEqual({
      success: true,
      summary: 'Synced 0 bookmarks, 0 filters, and 0 archive records.',
    });
    expect(sync.applySyncPack(pack({}))).toEqual({ success: true, summary: 'Synced 0 bookmarks, 0 filters, and 0 archive records.' });
    expect(everything()).toEqual(before);
  });

  it.each([5, true, { id: 'p1' }])('an active profile id that is not text (%j) becomes none, and is not exported again', async (id) => {
    const { sync, stores, everything } = await installation();
    const before = everything();
    expect(sync.applySyncPack(pack({ activeFilterProfileId: id })).success).toBe(true);
    expect(stores.filters.getState().activeProfileId).toBeNull();
    expect(sync.createSyncPack().activeFilterProfileId).toBeNull();
    expect(everything()).toEqual({ ...before, activeProfileId: null });
  });

  it('replaces the lists it holds; empty lists empty them; null clears the active profile', async () => {
    const { sync, stores } = await installation();
    expect(sync.applySyncPack(pack({ bookmarks: [], filters: [], filterProfiles: [], activeFilterProfileId: null, archiveMetadata: [] })).success).toBe(true);
    expect([stores.bookmarks.getState().bookmarks, stores.filters.getState().filters, stores.filters.getState().profiles, stores.filters.getState().activeProfileId]).toEqual([[], [], [], null]);
    expect(stores.archives.getState().snapshots).toHaveLength(2);
  });

  it.each([
    ['text, numbers and true or false by their type', { fontScale: '1.4', lineHeight: 1.8, theme: 3, accentColor: 'navy', blurNsfw: 'no', textOnlyMode: true }, { fontScale: 1.2, lineHeight: 1.8, theme: 'light', accentColor: 'navy', blurNsfw: true, textOnlyMode: true }],
    ['numbers that are not finite and positive', { fontScale: -1, lineHeight: 0 }, { fontScale: 1.2, lineHeight: 1.5 }],
    ['numbers outside the sliders as they are', { fontScale: 3 }, { fontScale: 3 }],
    ['the normalising setters', { translationTargetLanguage: 'ja-JP', defaultBoardViewMode: 'Large Card', defaultThreadViewMode: 'tiles' }, { translationTargetLanguage: 'ja', defaultBoardViewMode: 'large', defaultThreadViewMode: 'normal' }],
    ['NSFW off with a source', { showNsfw: false, selectedSource: '8kun' }, { showNsfw: false, selectedSource: '8kun' }],
    ['NSFW off alone', { showNsfw: false }, { showNsfw: false, selectedSource: '4chan' }],
    ['favourite boards: their texts, each once', { favoriteBoards: ['a', 3, null, '', 'b', 'a'] }, { favoriteBoards: ['a', 'b'] }],
    ['favourite boards that are no list', { favoriteBoards: 'a,b' }, { favoriteBoards: ['g', 'tv'] }],
    ['what a pack does not carry', { sidebarCollapsed: false, restoreNavigation: true, downloadsDirectory: '/tmp' }, { sidebarCollapsed: true, restoreNavigation: false, downloadsDirectory: null }],
  ])('settings: %s', async (_name, settings, expected) => {
    const { sync, stores } = await installation();
    expect(sync.applySyncPack(pack({ settings })).success).toBe(true);
    expect(stores.settings.getState()).toMatchObject(expected);
  });

  it('reads a huge number as no number', async () => {
    const { sync, stores } = await installation();
    expect(sync.applySyncPack('{"version":1,"settings":{"fontScale":1e999,"lineHeight":-1e999}}').success).toBe(true);
    expect([stores.settings.getState().fontScale, stores.settings.getState().lineHeight]).toEqual([1.2, 1.5]);
  });
});

describe('a backup from elsewhere', () => {
  it('adds the bookmarks not held, ahead of the others in reverse file order, as one change', async () => {
    const { backup, stores, writes } = await installation();
    const held = { ...bookmark('g', 1), postSnippet: 'the file has another copy' };
    const result = backup.restoreBackup(
      pack({ bookmarks: [bookmark('a', 1), bookmark('b', 1), held, { ...bookmark('a', 2), postNo: 0 }, { postNo: 5 }, bookmark('c', 1), bookmark('a', 1)] }),
    );
    expect(result).toEqual({ success: true, summary: 'Backup restored successfully. Applied 0 settings and added 3 bookmarks (1 was already saved). Skipped 3 malformed records.' });
    expect(stores.bookmarks.getState().bookmarks.map((b) => b.id)).toEqual(['c/1', 'b/1', 'a/1', 'g/2', 'g/1']);
    expect(stores.bookmarks.getState().bookmarks.at(-1)!.postSnippet).toBe('post 1');
    expect(await writes()).toEqual([persistKeys.bookmarks]);
  });

  it('restores the settings of the right type and the tracking flag, never the favourite boards or the lists', async () => {
    const { backup, stores, everything } = await installation();
    const before = everything();
    const result = backup.restoreBackup(
      pack({
        settings: { theme: 'dark', fontScale: '1.4', favoriteBoards: ['x'], showNsfw: false, sidebarCollapsed: false, selectedSource: 'lainchan', statsTrackingEnabled: true },
        history: [],
        filters: [rule('other')],
        filterWatcherPatterns: [{ id: 'w' }],
        hiddenPosts: 'none',
      }),
    );
    expect(result).toEqual({
      success: true,
      summary: 'Backup restored successfully. Applied 4 settings and added 0 bookmarks. Filter rules and saved searches in the file are not restored.',
    });
    expect(stores.settings.getState()).toMatchObject({ theme: 'dark', fontScale: 1.2, favoriteBoards: ['g', 'tv'], showNsfw: false, selectedSource: '4chan', sidebarCollapsed: false });
    expect(stores.stats.getState().trackingEnabled).toBe(true);
    expect(stores.stats.getState().currentSessionStartedAt).not.toBeNull();
    const after = everything();
    expect([after.bookmarks, after.filters, after.history, after.hidden, after.watcher]).toEqual([before.bookmarks, before.filters, before.history, before.hidden, before.watcher]);
  });
});
