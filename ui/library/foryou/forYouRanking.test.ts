import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Board, CatalogThread, Post } from '../../data/api';

const fetchCatalogThreads = vi.fn<(board: string, showNsfw?: boolean, source?: string, priority?: string) => Promise<Post[]>>();
vi.mock('../../data/api/imageboardApi', () => ({ fetchCatalogThreads: (...a: [string, boolean, string, string]) => fetchCatalogThreads(...a) }));

const ranking = await import('./forYouRanking');
const {
  buildForYouFeed, capPerBoard, chooseForYouBoards, clearForYouCatalogCache, computeBoardAffinity, dedupeForYouItems,
  explorationHash, filterForYouItems, interleaveBoards, logScale, rankForYouItems, scoreForYouThread,
} = ranking;

const NOW = 1_700_000_000_000;
const HOUR = 3_600_000;
const secondsAgo = (hours: number) => (NOW - hours * HOUR) / 1000;
const thread = (op: Partial<Post> & { no?: number }, boardId = 'g'): CatalogThread => ({ op: { no: 1, ...op } as Post, recentReplies: [], boardId });
const score = (op: Partial<Post>, extra: Partial<Parameters<typeof scoreForYouThread>[0]> = {}) =>
  scoreForYouThread({ thread: thread(op), boardAffinity: 0, isFavoriteBoard: false, isWatchlistBoard: false, now: NOW, ...extra });
const boards = (...ids: string[]): Board[] => ids.map((board) => ({ board, title: board, ws_board: 1 }));
const ids = (n: number) => Array.from({ length: n }, (_, i) => `b${String(i).padStart(2, '0')}`);

describe('board affinity and choice', () => {
  it('weighs history by age, a watched board once and a favourite most, scaled to the top board', () => {
    const affinity = computeBoardAffinity({
      boardIds: ['g', 'v', 'a', 'co'],
      favoriteBoards: new Set(['a']),
      watchlistBoards: new Set(['v']),
      historyEntries: [
        { boardId: 'g', timestamp: NOW }, // weight 1
        { boardId: 'g', timestamp: NOW - 36 * HOUR }, // e^-1
        { boardId: 'g', timestamp: NOW + 5 * HOUR }, // a future visit counts as now
        { boardId: '/G/', timestamp: NOW }, // not a candidate as stored
        { boardId: 'zz', timestamp: NOW },
      ],
      now: NOW,
    });
    const gRaw = 0.12 + 2 + Math.exp(-1);
    const top = 0.12 + 2.4;
    expect(affinity.get('a')).toBe(1);
    expect(affinity.get('g')).toBeCloseTo(gRaw / top, 9);
    expect(affinity.get('v')).toBeCloseTo(1.32 / top, 9);
    expect(affinity.get('co')).toBeCloseTo(0.12 / top, 9);
    expect(affinity.has('zz')).toBe(false);
  });

  it('hashes the board id from the time window (window 0, "a" -> 3780428400)', () => {
    expect(explorationHash('a', 0)).toBe(3780428400);
    expect(explorationHash('a', 1)).not.toBe(3780428400);
    expect(explorationHash('', 0)).toBe((0 ^ 2654435761) >>> 0);
  });

  it('interleaves four chosen boards with one exploration board, skipping repeats', () => {
    const chosen = Array.from({ length: 13 }, (_, i) => `c${i + 1}`);
    const explore = ['e1', 'e2', 'e3', 'e4', 'e5'];
    expect(interleaveBoards(chosen, explore, 4, 18)).toEqual([
      'c1', 'c2', 'c3', 'c4', 'e1', 'c5', 'c6', 'c7', 'c8', 'e2', 'c9', 'c10', 'c11', 'c12', 'e3', 'c13', 'e4', 'e5',
    ]);
    expect(interleaveBoards(['a', 'b', 'c'], [], 4, 2)).toEqual(['a', 'b']);
    expect(interleaveBoards(['a', 'b'], ['a', 'x', 'y'], 4, 18)).toEqual(['a', 'b', 'x', 'y']);
    expect(interleaveBoards(['a', 'b', 'c', 'd', 'e'], ['x'], 4, 3)).toEqual(['a', 'b', 'c']);
  });

  it('uses every board in list order up to 18 candidates, and exactly 18 chosen ones at 19', () => {
    const eighteen = ids(18).reverse();
    const affinity = computeBoardAffinity({ boardIds: eighteen, favoriteBoards: new Set(), watchlistBoards: new Set(), historyEntries: [], now: NOW });
    expect(chooseForYouBoards({ boardIds: eighteen, affinity, favoriteBoards: new Set(), watchlistBoards: new Set(), now: NOW })).toEqual(eighteen);

    const nineteen = ids(19);
    const flat = computeBoardAffinity({ boardIds: nineteen, favoriteBoards: new Set(), watchlistBoards: new Set(), historyEntries: [], now: NOW });
    const picked = chooseForYouBoards({ boardIds: nineteen, affinity: flat, favoriteBoards: new Set(), watchlistBoards: new Set(), now: NOW });
    expect(picked).toHaveLength(18);
    expect(new Set(picked).size).toBe(18);
    // Equal affinities go by id: the first 13 are chosen, then one of the last six is explored in.
    const chosen = picked.filter((id) => nineteen.indexOf(id) < 13);
    expect(chosen).toEqual(nineteen.slice(0, 13));
    const w = Math.floor(NOW / 21_600_000);
    const explore = nineteen.slice(13).sort((a, b) => explorationHash(a, w) - explorationHash(b, w)).slice(0, 5);
    expect(picked).toEqual(interleaveBoards(chosen, explore, 4, 18));
  });

  it('keeps the exploration boards within a six-hour window and changes them across windows', () => {
    const all = ids(40);
    const affinity = computeBoardAffinity({ boardIds: all, favoriteBoards: new Set(), watchlistBoards: new Set(), historyEntries: [], now: NOW });
    const at = (now: number) => chooseForYouBoards({ boardIds: all, affinity, favoriteBoards: new Set(), watchlistBoards: new Set(), now });
    const windowStart = Math.floor(NOW / 21_600_000) * 21_600_000;
    expect(at(windowStart + 1)).toEqual(at(windowStart + 21_599_999));
    const windows = Array.from({ length: 8 }, (_, k) => at(windowStart + k * 21_600_000).join());
    expect(new Set(windows).size).toBeGreaterThan(1);
  });

  it('still offers the single top board after ten favourites, and nothing else once 18 are favourites or watched', () => {
    const all = [...ids(25), 'top'];
    const favs = new Set(ids(12));
    const history = [0, 1, 2].map(() => ({ boardId: 'top', timestamp: NOW }));
    history.push({ boardId: 'b20', timestamp: NOW }); // 1.12 / 3.12: below the high-affinity mark
    const affinity = computeBoardAffinity({ boardIds: all, favoriteBoards: favs, watchlistBoards: new Set(), historyEntries: history, now: NOW });
    expect(affinity.get('top')).toBe(1);
    const picked = chooseForYouBoards({ boardIds: all, affinity, favoriteBoards: favs, watchlistBoards: new Set(), now: NOW });
    expect(picked).toHaveLength(18);
    expect(picked.slice(0, 4)).toEqual(['b00', 'b01', 'b02', 'b03']);
    const chosen = picked.filter((id) => favs.has(id) || id === 'top');
    expect(chosen).toEqual([...ids(12), 'top']);
    expect(picked.filter((id) => !favs.has(id) && id !== 'top')).toHaveLength(5);

    const many = new Set(ids(14));
    const watched = new Set(['b14', 'b15', 'b16', 'b17', 'b18']);
    const a2 = computeBoardAffinity({ boardIds: all, favoriteBoards: many, watchlistBoards: watched, historyEntries: history, now: NOW });
    const picked2 = chooseForYouBoards({ boardIds: all, affinity: a2, favoriteBoards: many, watchlistBoards: watched, now: NOW });
    expect(picked2).toEqual([...ids(14), 'b14', 'b15', 'b16', 'b17'].slice(0, 18));
    expect(picked2).not.toContain('top');
  });
});

describe('thread score', () => {
  it('scores the worked example at 103.01 and adds the board bonuses', () => {
    const op = { time: secondsAgo(2), last_modified: secondsAgo(0.5), replies: 50, images: 10, sub: 'Subject', tim: 1, com: 'x'.repeat(121) };
    expect(score(op, { boardAffinity: 1, isFavoriteBoard: true })).toBeCloseTo(103.01, 1);
    const base = score(op);
    expect(base).toBeCloseTo(76.01, 1);
    expect(score(op, { isWatchlistBoard: true }) - base).toBeCloseTo(4, 9);
    expect(score({ ...op, sticky: 1 }) - base).toBeCloseTo(4, 9);
    expect(score(op, { boardAffinity: 7 }) - base).toBeCloseTo(18, 9); // affinity clamped to 1
  });

  it('applies each penalty once', () => {
    const fresh = { time: secondsAgo(2), last_modified: secondsAgo(1), replies: 10 };
    const plain = score(fresh);
    expect(score({ ...fresh, closed: 1 })).toBeCloseTo(plain * 0.7, 9);
    expect(score({ ...fresh, closed: 1, archived: 1 })).toBeCloseTo(plain * 0.7, 9);
    const old = { time: secondsAgo(100), last_modified: secondsAgo(30), replies: 10 };
    const raw = 38 * Math.exp(-30 / 4.5) + 26 * logScale(10 / 100, 60) + 20 * 0.7 * logScale(10, 800) + 10 * Math.exp(-100 / 12);
    expect(score(old)).toBeCloseTo(raw * 0.72 * 0.82, 9);
  });

  it.each([
    ['time 0', { time: 0, last_modified: secondsAgo(1) }],
    ['no times at all', {}],
    ['time 0 and no last_modified', { time: 0 }],
    ['null time and last_modified 0', { time: null, last_modified: 0 }],
    ['a time that is no number', { time: Number.NaN, last_modified: secondsAgo(1) }],
  ])('falls back to replies + images for %s, without sticky bonus or penalty', (_name, times) => {
    const op = { ...times, replies: 20, images: 5, sticky: 1, closed: 1 } as Partial<Post>;
    expect(score(op)).toBe(25);
    expect(score(op, { boardAffinity: 0.5, isFavoriteBoard: true, isWatchlistBoard: true })).toBeCloseTo(25 + 6 + 7 + 4, 9);
  });

  it('uses the second fallback form when time is set and last_modified is 0 (65.29 for the example)', () => {
    expect(score({ time: secondsAgo(4), last_modified: 0, replies: 20, images: 5 })).toBeCloseTo(65.29, 2);
    expect(score({ time: secondsAgo(0.1), last_modified: 0, replies: 1 })).toBeCloseTo(10 / 0.5, 9); // age at least half an hour
    expect(score({ time: secondsAgo(4), last_modified: 0, replies: 20, images: 5 }, { boardAffinity: 1 })).toBeCloseTo(65.29 + 12, 2);
  });

  it('takes the one time it has for both when the other is absent', () => {
    const both = score({ time: secondsAgo(5), last_modified: secondsAgo(5), replies: 30 });
    expect(score({ time: secondsAgo(5), replies: 30 })).toBeCloseTo(both, 9);
    expect(score({ last_modified: secondsAgo(5), replies: 30 })).toBeCloseTo(both, 9);
  });

  it('clamps logScale to 0..1', () => {
    expect([logScale(0, 60), logScale(-1, 60), logScale(5, 1), logScale(59, 60), logScale(5000, 60)]).toEqual([0, 0, 0, 1, 1]);
  });
});

describe('ranking', () => {
  const item = (boardId: string, no: number, s: number, lastModified = 0) => ({ thread: thread({ no, last_modified: lastModified }, boardId), boardId, score: s });
  const keys = (xs: { boardId: string; thread: CatalogThread }[]) => xs.map((x) => `${x.boardId}/${x.thread.op.no}`);

  it('takes three per board first, then fills with the best of the rest (4 boards: 12, then 24)', () => {
    const sorted = ['a', 'b', 'c', 'd'].flatMap((b, k) => Array.from({ length: 20 }, (_, i) => ({ b, s: 100 - k - i * 4 })));
    sorted.sort((x, y) => y.s - x.s);
    const out = capPerBoard(sorted, (x) => x.b, 3, 36);
    expect(out).toHaveLength(36);
    const first = out.slice(0, 12);
    for (const b of ['a', 'b', 'c', 'd']) expect(first.filter((x) => x.b === b)).toHaveLength(3);
    const rest = sorted.filter((x) => !first.includes(x)).slice(0, 24);
    expect(out.slice(12)).toEqual(rest);
  });

  it('orders near-equal scores by later activity and keeps exact ties in place', () => {
    const ranked = rankForYouItems([item('g', 1, 10.0005, 100), item('g', 2, 10, 200), item('v', 3, 9, 1), item('v', 4, 9, 1)]);
    expect(keys(ranked)).toEqual(['g/2', 'g/1', 'v/3', 'v/4']);
  });

  it('ranks a repeated thread once, at the higher score, in its first place', () => {
    const out = dedupeForYouItems([item('g', 1, 5), item('g', 2, 7), item('g', 1, 9), item('g', 2, 6)]);
    expect(keys(out)).toEqual(['g/1', 'g/2']);
    expect(out.map((x) => x.score)).toEqual([9, 7]);
  });
});

describe('shown list', () => {
  const items = [
    { thread: thread({ no: 1, sub: 'Rust &amp; Go', com: 'plain' }), boardId: 'g', score: 3 },
    { thread: thread({ no: 2, com: '<b>Kettle</b> talk', id: 'Bob' }), boardId: 'g', score: 2 },
    { thread: thread({ no: 3, cleanText: 'tea time', com: '<i>ignored</i>' }, 'ck'), boardId: 'ck', score: 1 },
  ];
  const rule = (action: 'hide' | 'highlight', type: 'keyword' | 'userId', pattern: string) => ({ id: pattern, enabled: true, type, action, pattern });
  const nos = (xs: { thread: CatalogThread }[]) => xs.map((x) => x.thread.op.no);

  it.each([
    ['nothing', [], [], '', [1, 2, 3]],
    ['a hidden opening post (board id normalised)', [{ boardId: '/G/', postNo: 2 }], [], '', [1, 3]],
    ['a hidden reply of another board', [{ boardId: 'ck', postNo: 1 }], [], '', [1, 2, 3]],
    ['a hide rule', [], [rule('hide', 'userId', 'Bob')], '', [1, 3]],
    ['a search in the raw subject', [], [], ' &AMP; ', [1]],
    ['a search in the markup', [], [], '<b>kettle', [2]],
    ['a search in cleanText before com', [], [], 'ignored', []],
    ['a search in cleanText', [], [], 'TEA', [3]],
  ] as const)('filters %s', (_name, hidden, rules, search, expected) => {
    expect(nos(filterForYouItems(items, hidden, rules as never, search))).toEqual(expected);
  });

  it('marks highlighted items without dropping them', () => {
    const out = filterForYouItems(items, [], [rule('highlight', 'keyword', 'kettle')], '');
    expect(out.map((x) => x.highlight)).toEqual([false, true, false]);
  });
});

describe('building the feed', () => {
  let inFlight = 0;
  let peak = 0;
  let failing = new Set<string>();
  const catalog = (board: string, n = 30): Post[] =>
    Array.from({ length: n }, (_, i) => ({ no: 1000 + i, time: NOW / 1000 - 3600 * (i + 1), last_modified: NOW / 1000 - 60, replies: 100 - i, sub: `${board} ${i}` }));

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    clearForYouCatalogCache();
    inFlight = 0;
    peak = 0;
    failing = new Set();
    fetchCatalogThreads.mockReset();
    fetchCatalogThreads.mockImplementation(async (board) => {
      inFlight++;
      peak = Math.max(peak, inFlight);
      await new Promise((r) => setTimeout(r, 1));
      inFlight--;
      if (failing.has(board)) throw new Error('Failed to fetch catalog: 500');
      return catalog(board);
    });
  });
  afterEach(() => vi.useRealTimers());

  const requested = () => fetchCatalogThreads.mock.calls.map((c) => c[0]);
  const build = (list: Board[], opts: { favs?: string[]; nsfw?: boolean; force?: boolean; source?: string } = {}) =>
    buildForYouFeed(list, opts.favs ?? [], [], [], opts.nsfw ?? false, opts.source ?? '4chan', opts.force ?? false, { now: () => NOW });

  it('fetches every board of a short list in order, five at a time, and keeps 28 threads of each', async () => {
    const list = boards(...ids(12));
    const feed = await build(list);
    expect(requested()).toEqual(ids(12));
    expect(fetchCatalogThreads.mock.calls.every((c) => c[3] === 'background')).toBe(true);
    expect(peak).toBeLessThanOrEqual(5);
    expect(feed).toMatchObject({ scannedBoards: 12, candidates: 12 * 28 });
    expect(feed.items).toHaveLength(36);
    expect(new Set(feed.items.map((i) => `${i.boardId}/${i.thread.op.no}`)).size).toBe(36);
    expect(feed.items[0].thread).toMatchObject({ recentReplies: [], boardId: feed.items[0].boardId });
  });

  it('tells the ranked list of the catalogs in so far as each arrives, in board order whatever the arrival order, and ends with the whole', async () => {
    // Each board answers after a delay of its own: the later boards of a batch come first.
    const delays: Record<string, number> = { a: 5, b: 1, c: 3 };
    fetchCatalogThreads.mockImplementation(async (board) => {
      await new Promise((r) => setTimeout(r, delays[board] ?? 1));
      if (failing.has(board)) throw new Error('Failed to fetch catalog: 500');
      return catalog(board, 2);
    });
    failing = new Set(['c']);
    const partials: { boards: string[]; scanned: number; candidates: number }[] = [];
    const feed = await buildForYouFeed(boards('a', 'b', 'c', 'd'), [], [], [], false, '4chan', false, {
      now: () => NOW,
      onProgress: (p) => partials.push({ boards: [...new Set(p.items.map((i) => i.boardId))].sort(), scanned: p.scannedBoards, candidates: p.candidates }),
    });
    // b and d first; c fails; a, the last to settle, ends the build instead of a partial list.
    expect(partials).toEqual([
      { boards: ['b'], scanned: 1, candidates: 2 },
      { boards: ['b', 'd'], scanned: 2, candidates: 4 },
    ]);
    expect(feed).toMatchObject({ scannedBoards: 4, candidates: 6 });
    // The whole list is the one a build without progress gives.
    clearForYouCatalogCache();
    const plain = await build(boards('a', 'b', 'c', 'd'));
    expect(feed.items.map((i) => `${i.boardId}/${i.thread.op.no}`)).toEqual(plain.items.map((i) => `${i.boardId}/${i.thread.op.no}`));
  });

  it('leaves out NSFW boards and favourites unless shown, and normalises ids', async () => {
    const list: Board[] = [{ board: '/G/', title: 'g', ws_board: 1 }, { board: 'b', title: 'b', ws_board: 0 }, { board: ' ', title: '' }, { board: 'g', title: 'again' }];
    const off = await build(list, { favs: ['b'] });
    expect(requested()).toEqual(['g']);
    expect(off.items.every((i) => i.boardId === 'g')).toBe(true);
    fetchCatalogThreads.mockClear();
    const on = await build(list, { favs: ['B'], nsfw: true, force: true });
    expect(requested()).toEqual(['g', 'b']);
    expect(on.items[0].boardId).toBe('b');
  });

  it('skips failed catalogs, still counts them, fails when every one fails, and a forced build tries them again', async () => {
    failing = new Set(['b01']);
    const some = await build(boards('b00', 'b01'));
    expect(some.scannedBoards).toBe(2);
    expect(some.items.every((i) => i.boardId === 'b00')).toBe(true);
    failing = new Set(['b00', 'b01']);
    fetchCatalogThreads.mockClear();
    const cached = await build(boards('b00', 'b01'));
    expect(requested()).toEqual(['b01']); // b00 is cached
    expect(cached.items.length).toBeGreaterThan(0);
    await expect(build(boards('b00', 'b01'), { force: true })).rejects.toThrow('Failed to fetch catalog: 500');
    // No candidate board is not a failure: nothing was asked.
    expect(await build([])).toEqual({ items: [], scannedBoards: 0, candidates: 0 });
    // One catalog that answers with nothing is a load that worked.
    failing = new Set(['b01']);
    fetchCatalogThreads.mockImplementationOnce(async () => []);
    expect(await build(boards('b00', 'b01'), { force: true })).toEqual({ items: [], scannedBoards: 2, candidates: 0 });
  });

  it('reuses catalogs for two minutes per source and mode, and shares one request between builds', async () => {
    await Promise.all([build(boards('g')), build(boards('g'))]);
    expect(requested()).toEqual(['g']);
    await build(boards('g'));
    await build(boards('g'), { nsfw: true });
    await build(boards('g'), { source: '8kun' });
    expect(requested()).toEqual(['g', 'g', 'g']);
    vi.setSystemTime(NOW + 119_999);
    await build(boards('g'));
    expect(requested()).toHaveLength(3);
    vi.setSystemTime(NOW + 120_000);
    await build(boards('g'));
    expect(requested()).toHaveLength(4);
  });

  it('fails the whole build on a board without an id or a catalog entry without a post', async () => {
    await expect(build([{ title: 'x' } as unknown as Board])).rejects.toThrow();
    fetchCatalogThreads.mockResolvedValueOnce([null as unknown as Post]);
    await expect(build(boards('g'))).rejects.toThrow(/opening post/);
  });
});
