import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';
import { scriptHttp, settle } from '../testing/httpScript';

async function freshStore() {
  vi.resetModules();
  return (await import('./boardStore')).useBoardStore;
}

const page = (...nos: number[]) => [{ page: 1, threads: nos.map((no) => ({ no, sub: `t${no}` })) }];
const nosOf = (threads: { op: { no: number } }[]) => threads.map((t) => t.op.no);

beforeEach(() => {
  fakePlatform.reset();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(1_000_000);
});
afterEach(() => vi.useRealTimers());

describe('board list', () => {
  it('loads once per source until forced, and a failed forced reload keeps the list', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const first = store.getState().fetchBoards(false, false, '4chan');
    await settle();
    await http.waiting('boards.json')[0].answer({ boards: [{ board: 'g', title: 'Technology' }] });
    await first;
    await store.getState().fetchBoards(false, false, '4chan');
    expect(http.count('boards.json')).toBe(1);

    const forced = store.getState().fetchBoards(true, false, '4chan');
    await settle();
    await http.waiting('boards.json')[1].answer({}, 502);
    await forced;
    expect(store.getState()).toMatchObject({ boards: [{ board: 'g' }], boardsLoaded: true, boardsError: 'Failed to fetch boards: 502' });

    const retried = store.getState().fetchBoards(true, false, '4chan');
    await settle();
    await http.waiting('boards.json')[2].answer({ boards: [{ board: 'g', title: 'Technology' }, { board: 'v', title: 'Video Games' }] });
    await retried;
    expect(store.getState()).toMatchObject({ boards: [{ board: 'g' }, { board: 'v' }], boardsError: null });
  });

  it('a failed board list never takes the place of a good catalog', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const threads = [{ op: { no: 1 }, recentReplies: [], boardId: 'g' }];
    store.setState({ boards: [{ board: 'g', title: 'g' }], boardsLoaded: true, currentBoardId: 'g', threads, error: null });
    const forced = store.getState().fetchBoards(true, false, '4chan');
    await settle();
    await http.waiting('boards.json')[0].answer({}, 500);
    await forced;
    expect(store.getState()).toMatchObject({ threads, error: null, boardsError: 'Failed to fetch boards: 500' });
  });

  it('a source change empties the list and the catalog at once', async () => {
    const store = await freshStore();
    scriptHttp();
    store.setState({ boards: [{ board: 'g', title: 'g' }], boardsLoaded: true, currentBoardId: 'g', threads: [{ op: { no: 1 }, recentReplies: [], boardId: 'g' }] });
    void store.getState().fetchBoards(false, false, 'lainchan');
    expect(store.getState()).toMatchObject({ boards: [], boardsLoaded: false, boardsSource: 'lainchan', currentBoardId: null, threads: [] });
  });

  it('drops an answer for a source or mode that is no longer the one asked for', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const eightkun = store.getState().fetchBoards(true, true, '8kun');
    const lain = store.getState().fetchBoards(true, true, 'lainchan');
    await settle();
    const [old, current] = http.waiting('boards.json');
    await current.answer({ boards: [{ board: 'λ', title: 'lambda' }] });
    await old.answer({ boards: [{ board: 'b', title: 'stale' }] });
    await Promise.all([eightkun, lain]);
    expect(store.getState()).toMatchObject({ boardsSource: 'lainchan', boards: [{ board: 'λ' }] });

    const minimal = store.getState().fetchBoards(true, true, 'lainchan');
    const appstore = store.getState().fetchBoards(true, false, 'lainchan');
    await settle();
    const [m, a] = http.waiting('boards.json').slice(2);
    await a.answer({ boards: [{ board: 'sfw', title: 'sfw' }] });
    await m.answer({}, 500);
    await Promise.all([minimal, appstore]);
    expect(store.getState()).toMatchObject({ boards: [{ board: 'sfw' }], error: null, boardsError: null });
  });

  it('loads the list again when the NSFW mode asked for differs from the loaded one', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const modeOf = (i: number) => new URL(http.waiting('boards.json')[i].url).searchParams.get('mode');
    const sfw = store.getState().fetchBoards(false, false, '4chan');
    await settle();
    await http.waiting('boards.json')[0].answer({ boards: [{ board: 'g', title: 'Technology' }] });
    await sfw;
    expect(store.getState().boardsMode).toBe('appstore');

    const nsfw = store.getState().fetchBoards(false, true, '4chan');
    await settle();
    expect(http.count('boards.json')).toBe(2);
    expect(modeOf(1)).toBe('minimal');
    await http.waiting('boards.json')[1].answer({ boards: [{ board: 'g', title: 'Technology' }, { board: 'b', title: 'Random' }] });
    await nsfw;
    expect(store.getState()).toMatchObject({ boardsMode: 'minimal', boards: [{ board: 'g' }, { board: 'b' }] });

    // The same mode again: served from the loaded list.
    await store.getState().fetchBoards(false, true, '4chan');
    expect(http.count('boards.json')).toBe(2);
  });

  it('callers asking for a list already on its way share its one request and its answer', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const a = store.getState().fetchBoards(false, false, '4chan');
    const b = store.getState().fetchBoards(false, false, '4chan');
    // A new source: the first caller empties the list, the second joins its request.
    const c = store.getState().fetchBoards(false, false, '8kun');
    const d = store.getState().fetchBoards(false, false, '8kun');
    await settle();
    expect(http.count('boards.json')).toBe(2);
    let settled = 0;
    void d.then(() => settled++);
    await settle();
    expect(settled).toBe(0);
    await http.held[1].answer({ boards: [{ board: 'tech', title: 'Tech' }] });
    await Promise.all([c, d]);
    expect(store.getState()).toMatchObject({ boards: [{ board: 'tech', title: 'Tech' }], boardsSource: '8kun', boardsLoaded: true });
    await http.held[0].answer({ boards: [{ board: 'a', title: 'a' }] });
    await Promise.all([a, b]);
    expect(store.getState().boardsSource).toBe('8kun');
    // A forced load still asks again.
    const forced = store.getState().fetchBoards(true, false, '8kun');
    await settle();
    expect(http.count('boards.json')).toBe(3);
    await http.held[2].answer({ boards: [] });
    await forced;
  });
});

describe('catalog', () => {
  it('serves a board again within 45 s without a request, and refreshes a stale copy in view', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const load = store.getState().fetchCatalog('g');
    expect(store.getState()).toMatchObject({ isLoading: true, isRefreshing: false, currentBoardId: 'g' });
    await settle();
    await http.held[0].answer(page(1, 2));
    await load;
    expect(nosOf(store.getState().threads)).toEqual([1, 2]);
    expect(store.getState().lastLoadedBoardKey).toBe('4chan:appstore:g');

    vi.setSystemTime(1_000_000 + 44_999);
    await store.getState().fetchCatalog('g');
    expect(http.count('catalog')).toBe(1);
    expect(store.getState().isRefreshing).toBe(false);

    vi.setSystemTime(1_000_000 + 50_000);
    const again = store.getState().fetchCatalog('g');
    expect(store.getState()).toMatchObject({ isLoading: false, isRefreshing: true });
    expect(nosOf(store.getState().threads)).toEqual([1, 2]);
    await settle();
    await http.held[1].answer(page(3));
    await again;
    expect(nosOf(store.getState().threads)).toEqual([3]);
    expect(store.getState().isRefreshing).toBe(false);
  });

  it('a forced refresh while the same catalog is loading joins that request', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const first = store.getState().fetchCatalog('g');
    const forced = store.getState().fetchCatalog('g', false, '4chan', true);
    await settle();
    expect(http.count('catalog')).toBe(1);
    await http.held[0].answer(page(7));
    await Promise.all([first, forced]);
    expect(nosOf(store.getState().threads)).toEqual([7]);
  });

  it('keeps an earlier board’s late answer out of the state but in the cache', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const a = store.getState().fetchCatalog('a');
    const b = store.getState().fetchCatalog('b');
    await settle();
    await http.waiting('/b/')[0].answer(page(2));
    await http.waiting('/a/')[0].answer(page(1));
    await Promise.all([a, b]);
    expect(store.getState()).toMatchObject({ currentBoardId: 'b', lastLoadedBoardKey: '4chan:appstore:b' });
    await store.getState().fetchCatalog('a');
    expect(http.count('catalog')).toBe(2);
    expect(nosOf(store.getState().threads)).toEqual([1]);
  });

  it('a failure keeps the threads, sets the error, and caches nothing', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const ok = store.getState().fetchCatalog('g');
    await settle();
    await http.held[0].answer(page(1));
    await ok;
    const failed = store.getState().fetchCatalog('g', false, '4chan', true);
    expect(store.getState().isRefreshing).toBe(true);
    await settle();
    await http.held[1].answer({}, 503);
    await failed;
    expect(store.getState()).toMatchObject({ error: 'Failed to fetch catalog: 503', isLoading: false, isRefreshing: false });
    expect(nosOf(store.getState().threads)).toEqual([1]);
  });

  it('keys the cache by source and mode', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    for (const [nsfw, source] of [[false, '4chan'], [true, '4chan'], [false, 'lainchan']] as const) {
      const p = store.getState().fetchCatalog('g', nsfw, source);
      await settle();
      await http.held.at(-1)!.answer(page(1));
      await p;
    }
    expect(http.count('catalog')).toBe(3);
    expect(store.getState().lastLoadedBoardKey).toBe('lainchan:appstore:g');
  });

  it('prefetching fills the cache without touching the state and swallows failures', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const fail = store.getState().prefetchCatalog('x');
    await settle();
    await http.held[0].answer({}, 500);
    await expect(fail).resolves.toBeUndefined();
    const ok = store.getState().prefetchCatalog('g');
    await settle();
    await http.held[1].answer(page(5));
    await ok;
    expect(store.getState()).toMatchObject({ threads: [], currentBoardId: null, error: null });
    await store.getState().fetchCatalog('g');
    expect(http.count('catalog')).toBe(2);
    expect(nosOf(store.getState().threads)).toEqual([5]);
  });

  it.each([
    // A hover on a board card, then the catalog opened: the open sends its own request, the first answer serves both.
    ['a hover', 'background', [true, false]],
    // The view entered starts the request as the user's; the view's own load joins it.
    ['the view entered', 'user', [false]],
  ] as const)('a catalog opened during a prefetch from %s', async (_name, priority, marks) => {
    const store = await freshStore();
    const http = scriptHttp();
    const ahead = store.getState().prefetchCatalog('g', false, '4chan', priority);
    await settle();
    const open = store.getState().fetchCatalog('g');
    await settle();
    expect(http.held.map((r) => r.background)).toEqual(marks);
    await http.held.at(-1)!.answer(page(7));
    await open;
    expect(nosOf(store.getState().threads)).toEqual([7]);
    for (const r of http.held) await r.answer(page(8));
    await ahead;
    const { catalogCache } = await import('../cache');
    expect(nosOf(catalogCache.get('4chan:appstore:g')!.value)).toEqual([7]);
  });

  it('lists the catalog searched and sorted', async () => {
    const store = await freshStore();
    store.setState({
      threads: [
        { op: { no: 1, replies: 1, sub: 'cat' }, recentReplies: [], boardId: 'g' },
        { op: { no: 2, replies: 5 }, recentReplies: [], boardId: 'g' },
      ],
    });
    store.getState().setSortOption('replyCount');
    expect(nosOf(store.getState().getFilteredThreads())).toEqual([2, 1]);
    store.getState().setSearchText('CAT');
    expect(nosOf(store.getState().getFilteredThreads())).toEqual([1]);
  });
});
