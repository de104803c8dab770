import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { scriptHttp, settle } from '../testing/httpScript';
import type { Post } from '../api';
import type { WatchlistEntry } from './watchlistStore';

async function freshStore() {
  vi.resetModules();
  const mod = await import('./watchlistStore');
  await flushPlatform();
  return mod;
}

const posts = (n: number, extra: Partial<Post> = {}): Post[] =>
  Array.from({ length: n }, (_, i) => (i === 0 ? { no: 1, ...extra } : { no: i + 1, resto: 1 }));

function watched(threadNo: number, extra: Partial<WatchlistEntry> = {}): WatchlistEntry {
  return {
    id: `g/${threadNo}`,
    boardId: 'g',
    threadNo,
    title: '',
    lastSeenReplyCount: 10,
    currentReplyCount: 10,
    addedAt: 0,
    lastCheckedAt: 0,
    ...extra,
  };
}

describe('watchlist entries', () => {
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
  });

  it('adds a thread once, newest first, with its title, thumbnail and counts', async () => {
    const { useWatchlistStore: store } = await freshStore();
    store.getState().addThread('g', 1, posts(3, { sub: 'Watch &amp; see', tim: 99 }));
    store.getState().addThread('g', 1, posts(8));
    store.getState().addThread('a', 2, []);
    const [empty, first] = store.getState().threads;
    expect(first).toMatchObject({ id: 'g/1', title: 'Watch & see', lastSeenReplyCount: 3, currentReplyCount: 3 });
    expect(first.thumbnail).toMatch(/\/g\/99s\.jpg$/);
    expect(first.addedAt).toBe(first.lastCheckedAt);
    expect(empty).toMatchObject({ id: 'a/2', title: '', lastSeenReplyCount: 0, currentReplyCount: 0 });
    expect(empty).not.toHaveProperty('thumbnail');
    expect(empty).not.toHaveProperty('archived');
    expect([store.getState().isWatching('g', 1), store.getState().isWatching('g', 2)]).toEqual([true, false]);
    store.getState().removeThread('g/1');
    expect(store.getState().threads.map((t) => t.id)).toEqual(['a/2']);
  });
});

describe('watchlist update check', () => {
  let http: ReturnType<typeof scriptHttp>;
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
    http = scriptHttp();
  });
  afterEach(() => vi.useRealTimers());

  it('checks the threads that are not archived in batches of 5, one batch after the other', async () => {
    const { useWatchlistStore: store } = await freshStore();
    const threads = Array.from({ length: 12 }, (_, i) => watched(i + 1, i === 3 || i === 7 ? { archived: true } : {}));
    store.setState({ threads });
    const done = store.getState().checkForUpdates();
    await settle();
    const first = http.waiting('/thread/');
    expect(first.map((r) => r.url.match(/thread\/(\d+)/)![1])).toEqual(['1', '2', '3', '5', '6']);
    for (const r of first) await r.answer({ posts: posts(12) });
    // The first batch is applied before the second is asked for.
    expect(store.getState().threads[0].currentReplyCount).toBe(12);
    const second = http.waiting('/thread/').slice(5);
    expect(second.map((r) => r.url.match(/thread\/(\d+)/)![1])).toEqual(['7', '9', '10', '11', '12']);
    for (const r of second) await r.answer({ posts: posts(12) });
    await done;
    expect(http.count('/thread/')).toBe(10);
    expect(http.held.every((r) => r.background)).toBe(true);
    expect(store.getState().threads.filter((t) => t.currentReplyCount === 12)).toHaveLength(10);
  });

  it('counts unread posts from the last check, and markSeen clears them', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(50_000);
    const { useWatchlistStore: store, unreadCount } = await freshStore();
    store.setState({ threads: [watched(1), watched(2, { lastSeenReplyCount: 3, currentReplyCount: 5 })] });
    const check = async (n: number) => {
      const done = store.getState().checkForUpdates();
      await settle();
      for (const r of http.waiting('/thread/1.json').splice(-1)) await r.answer({ posts: posts(n) });
      for (const r of http.waiting('/thread/2.json').splice(-1)) await r.answer('gone', 404);
      await done;
    };
    await check(14);
    const entry = () => store.getState().threads[0];
    expect(unreadCount(entry())).toBe(4);
    expect(entry()).toMatchObject({ lastSeenReplyCount: 10, lastCheckedAt: 50_000, archived: false });
    expect(store.getState().totalUnread()).toBe(4 + 2);
    store.getState().markSeen('g/1');
    expect(unreadCount(entry())).toBe(0);
    await check(20);
    expect(unreadCount(entry())).toBe(6);
    // The failed thread kept its counts and its time.
    expect(store.getState().threads[1]).toEqual(watched(2, { lastSeenReplyCount: 3, currentReplyCount: 5 }));
  });

  it('leaves every entry as it was when all requests fail', async () => {
    const { useWatchlistStore: store } = await freshStore();
    const threads = [watched(1), watched(2)];
    store.setState({ threads });
    const done = store.getState().checkForUpdates();
    await settle();
    for (const r of http.waiting('/thread/')) await r.answer('down', 500);
    await done;
    expect(store.getState().threads).toBe(threads);
  });

  it('an older answer of overlapping checks never replaces newer counts or the archived flag', async () => {
    const { useWatchlistStore: store } = await freshStore();
    store.setState({ threads: [watched(1)] });
    const older = store.getState().checkForUpdates();
    await settle();
    const newer = store.getState().checkForUpdates();
    await settle();
    const [first, second] = http.waiting('/thread/1.json');
    await second.answer({ posts: posts(20) });
    await newer;
    await first.answer({ posts: posts(15, { archived: 1 }) });
    await older;
    expect(store.getState().threads[0]).toMatchObject({ currentReplyCount: 20, archived: false });
    // A check started after both still applies.
    const later = store.getState().checkForUpdates();
    await settle();
    await http.waiting('/thread/1.json')[2].answer({ posts: posts(22) });
    await later;
    expect(store.getState().threads[0].currentReplyCount).toBe(22);
  });

  it('marks a thread archived and leaves it out of later checks; skips one removed during the check', async () => {
    const { useWatchlistStore: store } = await freshStore();
    store.setState({ threads: [watched(1), watched(2)] });
    let done = store.getState().checkForUpdates();
    await settle();
    store.getState().removeThread('g/2');
    store.getState().addThread('g', 3, posts(2));
    await http.waiting('/thread/1.json')[0].answer({ posts: posts(30, { archived: 1 }) });
    await http.waiting('/thread/2.json')[0].answer({ posts: posts(30) });
    await done;
    expect(store.getState().threads.map((t) => [t.id, t.currentReplyCount, t.archived])).toEqual([
      ['g/3', 2, undefined],
      ['g/1', 30, true],
    ]);
    done = store.getState().checkForUpdates();
    await settle();
    expect(http.waiting('/thread/').slice(2).map((r) => r.url.match(/thread\/(\d+)/)![1])).toEqual(['3']);
    await http.waiting('/thread/3.json')[0].answer({ posts: posts(2) });
    await done;
  });
});
