import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';
import { scriptHttp, settle } from '../testing/httpScript';

async function freshStore() {
  vi.resetModules();
  return (await import('./threadStore')).useThreadStore;
}

const thread = (...posts: [number, string?][]) => ({ posts: posts.map(([no, com]) => ({ no, com })) });
const nosOf = (posts: { no: number }[]) => posts.map((p) => p.no);

beforeEach(() => {
  fakePlatform.reset();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(5_000_000);
});
afterEach(() => vi.useRealTimers());

describe('threadStore', () => {
  it('opens a thread once within 30 s, then shows the stale copy while refreshing', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const open = store.getState().fetchThread('g', 1);
    expect(store.getState()).toMatchObject({ isLoading: true, isRefreshing: false, boardId: 'g', threadNo: 1 });
    await settle();
    await http.held[0].answer(thread([1], [2, '&gt;&gt;1']));
    await open;
    expect(store.getState().replyMap.get(1)).toEqual([2]);
    expect(store.getState().lastLoadedThreadKey).toBe('4chan:appstore:g:1');

    vi.setSystemTime(5_000_000 + 29_999);
    await store.getState().fetchThread('g', 1);
    expect(http.count('/thread/')).toBe(1);

    vi.setSystemTime(5_000_000 + 30_000);
    const again = store.getState().fetchThread('g', 1);
    expect(store.getState()).toMatchObject({ isLoading: false, isRefreshing: true });
    expect(nosOf(store.getState().posts)).toEqual([1, 2]);
    await settle();
    await http.held[1].answer(thread([1], [2, '>>1'], [3, '>>2 >>1']));
    await again;
    expect(store.getState().replyMap.get(1)).toEqual([2, 3]);
    expect(store.getState().quoteMap.get(3)).toEqual([1, 2]);
    expect(store.getState().isRefreshing).toBe(false);
  });

  it('a refresh during the first load, and a second hover prefetch, join the request', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const open = store.getState().fetchThread('g', 1);
    const refresh = store.getState().refreshThread();
    const prefetch = store.getState().prefetchThread('g', 2);
    const prefetchAgain = store.getState().prefetchThread('g', 2);
    await settle();
    expect(http.count('/thread/1.json')).toBe(1);
    expect(http.count('/thread/2.json')).toBe(1);
    expect(http.held.map((r) => r.background)).toEqual([false, true]);
    await http.waiting('/thread/1.json')[0].answer(thread([1]));
    await http.waiting('/thread/2.json')[0].answer(thread([2], [3]));
    await Promise.all([open, refresh, prefetch, prefetchAgain]);
    expect(nosOf(store.getState().posts)).toEqual([1]);
    expect(store.getState().threadNo).toBe(1);
  });

  // Behind a paced host the open would otherwise wait behind every queued background request.
  describe('opening a thread whose only request in flight was fetched ahead sends a request of its own', () => {
    it.each([
      ['the user request answers first', 1, 0],
      ['the background request answers first', 0, 1],
    ])('%s: one answer reaches the cache and the page', async (_name, first, second) => {
      const store = await freshStore();
      const http = scriptHttp();
      const prefetch = store.getState().prefetchThread('g', 2);
      await settle();
      const open = store.getState().fetchThread('g', 2);
      await settle();
      expect(http.held.map((r) => r.background)).toEqual([true, false]);
      await http.held[first].answer(thread([2], [3]));
      await open;
      await http.held[second].answer(thread([2], [3], [4]));
      await prefetch;
      expect(nosOf(store.getState().posts)).toEqual([2, 3]);
      const { threadCache } = await import('../cache');
      expect(nosOf(threadCache.get('4chan:appstore:g:2')!.value)).toEqual([2, 3]);
      // A third start finds the fresh answer and asks nothing.
      await store.getState().fetchThread('g', 2);
      expect(http.count('/thread/2.json')).toBe(2);
    });

    it('a failure of one of the two waits for the other', async () => {
      const store = await freshStore();
      const http = scriptHttp();
      const prefetch = store.getState().prefetchThread('g', 2);
      await settle();
      const open = store.getState().fetchThread('g', 2);
      await settle();
      await http.held[0].answer({ error: 'x' }, 503);
      expect(store.getState().isLoading).toBe(true);
      await http.held[1].answer(thread([2]));
      await Promise.all([open, prefetch]);
      expect(store.getState()).toMatchObject({ isLoading: false, error: null });
      expect(nosOf(store.getState().posts)).toEqual([2]);
    });

    it('both failing shows the failure once both are done', async () => {
      const store = await freshStore();
      const http = scriptHttp();
      void store.getState().prefetchThread('g', 2);
      await settle();
      const open = store.getState().fetchThread('g', 2);
      await settle();
      await http.held[1].answer({ error: 'x' }, 502);
      expect(store.getState().error).toBeNull();
      await http.held[0].answer({ error: 'x' }, 503);
      await open;
      expect(store.getState().error).toBe('Failed to fetch thread: 503');
    });
  });

  it('a late answer for an earlier thread is dropped but cached', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const a = store.getState().fetchThread('g', 1);
    const b = store.getState().fetchThread('g', 2);
    await settle();
    await http.waiting('/thread/2.json')[0].answer(thread([2]));
    await http.waiting('/thread/1.json')[0].answer(thread([1]));
    await Promise.all([a, b]);
    expect(nosOf(store.getState().posts)).toEqual([2]);
    await store.getState().fetchThread('g', 1);
    expect(http.count('/thread/')).toBe(2);
    expect(nosOf(store.getState().posts)).toEqual([1]);
  });

  it('another mode or source is another key; the first entry stays cached', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    for (const [nsfw, source] of [[false, '4chan'], [true, '4chan'], [true, 'kohlchan']] as const) {
      const p = store.getState().fetchThread('b', 9, nsfw, source);
      await settle();
      await http.held.at(-1)!.answer(thread([9]));
      await p;
    }
    await store.getState().fetchThread('b', 9);
    expect(http.count('/thread/9.json')).toBe(3);
    expect(store.getState()).toMatchObject({ showNsfw: false, source: '4chan', lastLoadedThreadKey: '4chan:appstore:b:9' });
  });

  it('a failed refresh keeps the posts and sets the error; the next refresh asks again', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const open = store.getState().fetchThread('g', 1);
    await settle();
    await http.held[0].answer(thread([1], [2]));
    await open;
    const refresh = store.getState().refreshThread();
    expect(store.getState().isRefreshing).toBe(true);
    await settle();
    await http.held[1].answer({}, 404);
    await refresh;
    expect(store.getState()).toMatchObject({ error: 'Failed to fetch thread: 404', isRefreshing: false });
    expect(nosOf(store.getState().posts)).toEqual([1, 2]);
    const retry = store.getState().refreshThread();
    await settle();
    await http.held[2].answer(thread([1], [2], [3]));
    await retry;
    expect(store.getState()).toMatchObject({ error: null });
    expect(nosOf(store.getState().posts)).toEqual([1, 2, 3]);
  });

  it('a failed first load shows the error with nothing to show', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const open = store.getState().fetchThread('g', 1);
    await settle();
    await http.held[0].answer({}, 500);
    await open;
    expect(store.getState()).toMatchObject({ posts: [], isLoading: false, error: 'Failed to fetch thread: 500' });
  });

  it('refreshing before any thread was opened does nothing', async () => {
    const store = await freshStore();
    scriptHttp();
    await store.getState().refreshThread();
    expect(fakePlatform.requests).toHaveLength(0);
    expect(store.getState().isRefreshing).toBe(false);
  });

  it('a thread number that is not decimal fails before any request', async () => {
    const store = await freshStore();
    scriptHttp();
    await store.getState().fetchThread('g', Number.NaN);
    expect(store.getState().error).toMatch(/Invalid thread number/);
    expect(fakePlatform.requests).toHaveLength(0);
  });

  it('a refresh keeps the objects of unchanged posts in a new list, and takes changed ones', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const open = store.getState().fetchThread('g', 1);
    await settle();
    await http.held[0].answer(thread([1, 'op'], [2, 'a'], [3, 'b']));
    await open;
    const before = store.getState().posts;
    const refresh = store.getState().refreshThread();
    await settle();
    await http.held[1].answer(thread([1, 'op'], [2, 'a (edited)'], [3, 'b'], [4, 'c']));
    await refresh;
    const after = store.getState().posts;
    expect(after).not.toBe(before);
    expect(after.map((p, i) => p === before[i])).toEqual([true, false, true, false]);
    expect(after[1].com).toBe('a (edited)');
  });

  it('opening the shown thread again from the cache keeps the shown list (after a refresh too), also with another thread in between', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const open = store.getState().fetchThread('g', 1);
    await settle();
    await http.held[0].answer(thread([1, 'op'], [2, 'a']));
    await open;
    const refresh = store.getState().refreshThread();
    await settle();
    await http.held[1].answer(thread([1, 'op'], [2, 'a']));
    await refresh;
    const shown = store.getState().posts;
    await store.getState().fetchThread('g', 1);
    expect(store.getState().posts).toBe(shown);
    expect(http.count('/thread/')).toBe(2);

    const other = store.getState().fetchThread('g', 5);
    await settle();
    await http.held[2].answer(thread([5, 'other']));
    await other;
    await store.getState().fetchThread('g', 1);
    expect(store.getState().posts).toBe(shown);
  });

  it('shows a newly opened thread before its reply maps, which follow; a refresh extends them and never empties them', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const states: { posts: number; pending: boolean; repliesTo1?: number[] }[] = [];
    store.subscribe((s) => states.push({ posts: s.posts.length, pending: s.replyMapsPending, repliesTo1: s.replyMap.get(1) }));
    const open = store.getState().fetchThread('g', 1);
    await settle();
    await http.held[0].answer(thread([1], [2, '>>1']));
    await open;
    const shown = states.filter((s) => s.posts === 2);
    expect(shown[0]).toEqual({ posts: 2, pending: true, repliesTo1: undefined });
    expect(shown.at(-1)).toEqual({ posts: 2, pending: false, repliesTo1: [2] });

    const before = store.getState().replyMap;
    states.length = 0;
    const refresh = store.getState().refreshThread();
    await settle();
    await http.held[1].answer(thread([1], [2, '>>1'], [3, '>>2']));
    await refresh;
    expect(states.every((s) => !s.pending && s.repliesTo1?.[0] === 2)).toBe(true);
    expect(store.getState().replyMap.get(2)).toEqual([3]);
    expect(store.getState().replyMap.get(1)).toBe(before.get(1));
    expect(store.getState().quoteMap.get(3)).toEqual([2]);
  });

  it('builds pending maps at once when asked, and never hands one thread the maps of another', async () => {
    const store = await freshStore();
    const http = scriptHttp();
    const a = store.getState().fetchThread('g', 1);
    await settle();
    // A reader that needs the maps the moment the posts arrive.
    let flushed: unknown = null;
    const stop = store.subscribe((s) => {
      if (flushed || !s.replyMapsPending) return;
      s.flushReplyMaps();
      const now = store.getState();
      flushed = { pending: now.replyMapsPending, replyMap: now.replyMap };
    });
    await http.held[0].answer(thread([1], [2, '>>1']));
    await a;
    stop();
    expect(flushed).toEqual({ pending: false, replyMap: new Map([[1, [2]]]) });

    const b = store.getState().fetchThread('g', 5);
    await settle();
    // Back to the first thread from the cache before the second's maps are in.
    let again: Promise<void> | null = null;
    const back = store.subscribe((s) => {
      if (!again && s.threadNo === 5 && s.replyMapsPending) again = s.fetchThread('g', 1);
    });
    await http.held[1].answer(thread([5], [6, '>>5'], [7, '>>5 >>1']));
    back();
    expect(again).not.toBeNull();
    await Promise.all([b, again]);
    expect(nosOf(store.getState().posts)).toEqual([1, 2]);
    expect(store.getState()).toMatchObject({ replyMapsPending: false, replyMap: new Map([[1, [2]]]), quoteMap: new Map([[2, [1]]]) });
  });

  it('keeps one copy of a refreshed thread: the cache holds the list the store shows', async () => {
    const store = await freshStore();
    const { threadCache } = await import('../cache');
    const http = scriptHttp();
    const open = store.getState().fetchThread('g', 1);
    await settle();
    await http.held[0].answer(thread([1, 'op'], [2, 'a']));
    await open;
    const first = store.getState().posts;
    expect(threadCache.get('4chan:appstore:g:1')!.value).toBe(first);
    const refresh = store.getState().refreshThread();
    await settle();
    await http.held[1].answer(thread([1, 'op'], [2, 'a'], [3, 'b']));
    await refresh;
    const { posts } = store.getState();
    expect(threadCache.get('4chan:appstore:g:1')!.value).toBe(posts);
    expect(posts.slice(0, 2).every((p, i) => p === first[i])).toBe(true);
  });
});
