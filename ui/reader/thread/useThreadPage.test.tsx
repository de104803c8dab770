import { useEffect } from 'react';
import { act, cleanup, render } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useNavigate } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { scriptHttp, settle } from '../../data/testing/httpScript';
import type { ThreadPage } from './useThreadPage';

const posts = (...nos: number[]) => ({ posts: nos.map((no, i) => ({ no, resto: i === 0 ? 0 : nos[0], com: `post ${no}` })) });
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
const stored = (state: object) => JSON.stringify({ state, version: 0 });

let page: ThreadPage;
let go: (path: string) => void;

async function mount(path: string) {
  vi.resetModules();
  const { useThreadPage } = await import('./useThreadPage');
  const stores = {
    history: (await import('../../data/library')).useHistoryStore,
    watchlist: (await import('../../data/library')).useWatchlistStore,
    stats: (await import('../../data/library')).useStatsStore,
  };
  function Probe() {
    page = useThreadPage();
    const navigate = useNavigate();
    useEffect(() => {
      go = (path) => void navigate(path);
    });
    return null;
  }
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/board/:boardId/thread/:threadNo" element={<Probe />} />
      </Routes>
    </MemoryRouter>,
  );
  return stores;
}

const tick = async () => {
  await act(async () => {
    vi.advanceTimersByTime(30_000);
    await settle();
  });
};

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(1_700_000_000_000);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('thread page loading and bookkeeping', () => {
  it('reads the last-read position before the first write at start-up, then records the whole thread as read', async () => {
    fakePlatform.seed(
      'driftwell-history-v1',
      stored({ entries: [{ id: 'g/1', boardId: 'g', threadNo: 1, lastPostNo: 3, totalPosts: 3, timestamp: 1, title: 't', lastReadPostNo: 3 }] }),
    );
    const http = scriptHttp();
    const { history } = await mount('/board/g/thread/1');
    await act(async () => {
      await flushPlatform();
      await settle();
    });
    await act(() => http.waiting('/thread/1.json')[0].answer(posts(1, 2, 3, 4, 5)));
    expect(page.marker).toBe(3);
    expect(page.firstUnreadNo).toBe(4);
    expect(history.getState().getEntry('g', 1)).toMatchObject({ lastReadPostNo: 5, lastPostNo: 5, totalPosts: 5 });
  });

  it('a first visit has no marker and creates the entry read to the last post', async () => {
    const http = scriptHttp();
    const { history } = await mount('/board/g/thread/1');
    await act(async () => {
      await flushPlatform();
      await settle();
    });
    await act(() => http.held[0].answer(posts(1, 2)));
    expect(page.marker).toBeNull();
    expect(page.firstUnreadNo).toBeNull();
    expect(history.getState().entries.map((e) => [e.id, e.lastReadPostNo])).toEqual([['g/1', 2]]);
  });

  it('has the reply maps before the first paint where auto-collapse needs them, and builds them after it otherwise', async () => {
    const http = scriptHttp();
    await mount('/board/g/thread/1');
    const { useThreadStore } = await import('../../data/thread');
    await act(async () => {
      await flushPlatform();
      await settle();
    });
    // Painted states: what the page holds at each commit with the posts in.
    const painted: boolean[] = [];
    const seen = () => page.thread.posts.length > 0 && painted.push(page.thread.replyMapsPending);
    await act(() => http.held[0].answer(posts(1, 2)));
    seen();
    expect(painted).toEqual([true]);
    await vi.waitFor(() => expect(useThreadStore.getState().replyMapsPending).toBe(false), { timeout: 10_000 });

    act(() => page.setAutoCollapse(true));
    act(() => go('/board/g/thread/9'));
    await act(() => settle());
    await act(() => http.waiting('/thread/9.json')[0].answer(posts(9, 10)));
    expect(page.thread.posts).toHaveLength(2);
    expect(page.thread.replyMapsPending).toBe(false);
  });

  it('counts the growth of the latest automatic refresh only, and resets it on a manual refresh', async () => {
    const http = scriptHttp();
    await mount('/board/g/thread/1');
    await act(async () => {
      await flushPlatform();
      await settle();
    });
    await act(() => http.held[0].answer(posts(...range(1, 5))));
    const steps: [answer: object, status: number, count: number][] = [
      [posts(...range(1, 8)), 200, 3],
      [posts(...range(1, 10)), 200, 2],
      [posts(...range(1, 10)), 200, 2],
      [{}, 500, 2],
      [posts(...range(3, 11)), 200, 2], // two gone, one new: fewer posts than before
      [posts(...range(3, 12)), 200, 1],
    ];
    for (const [answer, status, count] of steps) {
      await tick();
      await act(() => http.held[http.held.length - 1].answer(answer, status));
      expect(page.newPostCount).toBe(count);
    }
    act(() => page.refreshNow());
    expect(page.newPostCount).toBe(0);
  });

  it('a refresh running across a change of thread writes nothing of the old thread into the new one', async () => {
    fakePlatform.seed('driftwell-stats-v1', stored({ trackingEnabled: true, defaultsRevision: 2 }));
    const http = scriptHttp();
    const { history, stats } = await mount('/board/g/thread/1');
    const views = () => Object.values(stats.getState().daily).reduce((n, d) => n + d.threadsViewed, 0);
    await act(async () => {
      await flushPlatform();
      await settle();
    });
    await act(() => http.held[0].answer(posts(1, 2)));
    await tick();
    const oldRefresh = http.held[1];
    act(() => go('/board/g/thread/9'));
    await act(() => settle());
    await act(() => oldRefresh.answer(posts(1, 2, 3, 4)));
    expect(history.getState().getEntry('g', 9)).toBeUndefined();
    await act(() => http.waiting('/thread/9.json')[0].answer(posts(9, 10)));
    expect(page.newPostCount).toBe(0);
    expect(history.getState().getEntry('g', 9)).toMatchObject({ lastPostNo: 10, totalPosts: 2 });
    expect(history.getState().getEntry('g', 1)).toMatchObject({ lastPostNo: 2 });
    expect(views()).toBe(2);
  });

  it('counts one view per opened thread, marks a watched thread seen, and takes refresh events meant for it', async () => {
    fakePlatform.seed('driftwell-stats-v1', stored({ trackingEnabled: true, defaultsRevision: 2 }));
    const http = scriptHttp();
    const { stats, watchlist } = await mount('/board/g/thread/1');
    await act(async () => {
      await flushPlatform();
      await settle();
    });
    const markSeen = vi.spyOn(watchlist.getState(), 'markSeen');
    act(() => {
      watchlist.setState({ threads: [{ id: 'g/1', boardId: 'g', threadNo: 1, title: '', lastSeenReplyCount: 0, currentReplyCount: 4, addedAt: 0, lastCheckedAt: 0 }] });
    });
    await act(() => http.held[0].answer(posts(1, 2)));
    expect(markSeen).toHaveBeenCalledWith('g/1');
    const views = () => Object.values(stats.getState().daily).reduce((n, d) => n + d.threadsViewed, 0);
    expect(views()).toBe(1);

    const sent = http.held.length;
    const send = (detail?: object) => act(() => void window.dispatchEvent(new CustomEvent('driftwell:refresh', { detail })));
    send({ target: 'catalog' });
    send({ target: 'foryou' });
    await act(() => settle());
    expect(http.held.length).toBe(sent);
    send();
    await act(() => settle());
    expect(http.held.length).toBe(sent + 1);
    await act(() => http.held[sent].answer(posts(1, 2)));
    expect(views()).toBe(1);
  });
});
