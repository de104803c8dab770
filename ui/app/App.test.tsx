import type { WatcherPattern } from '../data/filters';
import { act, render, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../test/fakePlatform';
import { localDateKey } from '../data/library';

const STATS = 'driftwell-stats-v1';
const WATCHER = 'driftwell-filter-watcher-v1';

function seedStats() {
  const state = {
    defaultsRevision: 2,
    trackingEnabled: true,
    daily: { '2020-01-01': { threadsViewed: 4, boardsVisited: ['g'], secondsSpent: 60 } },
    totalSessions: 7,
    totalSeconds: 600,
  };
  fakePlatform.seed(STATS, JSON.stringify({ state, version: 0 }));
}

async function loadApp() {
  vi.resetModules();
  const watcher = (await import('../data/filters')).useFilterWatcherStore;
  const scanAll = vi.fn(async () => {});
  watcher.setState({ scanAll });
  const stats = (await import('../data/library')).useStatsStore;
  const app = await import('./App');
  return { ...app, stats, watcher, scanAll };
}

describe('App start-up work', () => {
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
  });

  it('starts the usage session only after the statistics have loaded, without replacing them', async () => {
    seedStats();
    const { App, stats } = await loadApp();
    render(<App />);
    expect(stats.getState().currentSessionStartedAt).toBeNull();
    await flushPlatform();
    const s = stats.getState();
    expect(s.currentSessionStartedAt).not.toBeNull();
    expect(s.totalSessions).toBe(8);
    const saved = JSON.parse(fakePlatform.storeFile().saved.get(STATS) as string).state;
    expect(saved).toMatchObject({ totalSessions: 8, totalSeconds: 600 });
    expect(saved.daily['2020-01-01'].threadsViewed).toBe(4);
    expect(saved.daily[localDateKey(Date.now())]).toBeDefined();
  });

  it('ends the usage session when the page is hidden for good', async () => {
    seedStats();
    const { App, stats } = await loadApp();
    render(<App />);
    await flushPlatform();
    stats.setState({ currentSessionStartedAt: Date.now() - 90_000 });
    window.dispatchEvent(new Event('pagehide'));
    expect(stats.getState().currentSessionStartedAt).toBeNull();
    expect(stats.getState().totalSeconds).toBe(690);
  });

  /** The App mounted with the page's exit handling and a session running for `seconds`. */
  async function appWithSession(seconds: number) {
    seedStats();
    const { App, stats } = await loadApp();
    const uninstall = (await import('./boot/pageExit')).installPageExit();
    render(<App />);
    await flushPlatform();
    stats.setState({ currentSessionStartedAt: Date.now() - seconds * 1000 });
    return { stats, uninstall };
  }

  it('saves the session\'s end made while the page unloads at once, without waiting for answers', async () => {
    const { uninstall } = await appWithSession(90);
    try {
      window.dispatchEvent(new Event('pagehide'));
      // Microtasks only: a page being torn down gets no answers, nor any later task.
      for (let i = 0; i < 10; i++) await Promise.resolve();
      const saved = JSON.parse(fakePlatform.storeFile().saved.get(STATS) as string).state;
      expect(saved).toMatchObject({ totalSeconds: 690 });
      expect(fakePlatform.storeFile().calls.slice(-2)).toEqual([{ op: 'set', key: STATS }, { op: 'save' }]);
    } finally {
      uninstall();
      window.dispatchEvent(new Event('pageshow'));
    }
  });

  it('before the window closes, ends the session and answers once its write is saved', async () => {
    const { stats, uninstall } = await appWithSession(30);
    try {
      let answered = false;
      const closing = window.__DW_BEFORE_CLOSE__!().then(() => (answered = true));
      expect(stats.getState().currentSessionStartedAt).toBeNull();
      await Promise.resolve();
      expect(answered).toBe(false);
      await closing;
      expect(JSON.parse(fakePlatform.storeFile().saved.get(STATS) as string).state.totalSeconds).toBe(630);
    } finally {
      uninstall();
    }
    expect(window.__DW_BEFORE_CLOSE__).toBeUndefined();
  });

  it('runs the first saved-search scan once the saved searches have loaded', async () => {
    fakePlatform.seed(WATCHER, JSON.stringify({ state: { patterns: [{ id: 'p', enabled: true }], matches: [], lastScanAt: null }, version: 0 }));
    const { App, scanAll } = await loadApp();
    render(<App />);
    expect(scanAll).not.toHaveBeenCalled();
    await flushPlatform();
    expect(scanAll).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['no saved search is enabled', [{ id: 'p', enabled: false }], false, 0],
    ['the page is hidden', [{ id: 'p', enabled: true }], true, 0],
    ['the page is visible and a search is enabled', [{ id: 'p', enabled: true }], false, 1],
  ])('a scan tick does nothing unless it should: %s', async (_name, patterns, hidden, calls) => {
    const { runScanStep, watcher, scanAll } = await loadApp();
    await flushPlatform();
    watcher.setState({ patterns: patterns as unknown as WatcherPattern[] });
    const spy = vi.spyOn(document, 'hidden', 'get').mockReturnValue(hidden);
    runScanStep();
    spy.mockRestore();
    expect(scanAll).toHaveBeenCalledTimes(calls);
  });
  it('mounts the closed media viewer at the first idle moment, before any opening', async () => {
    const idle = vi.fn((run: () => void) => (run(), 1));
    vi.stubGlobal('requestIdleCallback', idle);
    try {
      const { App } = await loadApp();
      const { container } = render(<App />);
      expect(container.querySelector('[data-viewer-host]')).toBeNull();
      await waitFor(() => expect(container.querySelector('[data-viewer-host]')).not.toBeNull(), { timeout: 15_000 });
      expect(container.querySelector('[role=dialog]')).toBeNull();
    } finally {
      vi.unstubAllGlobals();
    }
  }, 30_000);

  it.each([
    ['once it is mounted at the first idle moment', true],
    ['when it is opened before that', false],
  ])('the media viewer, %s, opens and closes without drawing the page under it again', async (_name, idleRuns) => {
    vi.stubGlobal('requestIdleCallback', vi.fn((run: () => void) => (idleRuns && run(), 1)));
    let pageRenders = 0;
    vi.doMock('./routes/pageRoutes', () => ({
      PageRoutes: () => {
        pageRenders++;
        return null;
      },
    }));
    try {
      const { App } = await loadApp();
      const viewer = (await import('../data/thread')).useMediaViewerStore;
      const { container } = render(<App />);
      if (idleRuns) await waitFor(() => expect(container.querySelector('[data-viewer-host]')).not.toBeNull(), { timeout: 15_000 });
      const item = { url: 'http://img.test/1.jpg', thumbnailUrl: 'http://img.test/1s.jpg', type: 'image' as const, post: { no: 1, resto: 1 }, boardId: 'g' };
      const before = pageRenders;
      act(() => viewer.getState().openMedia([item], 0));
      await waitFor(() => expect(container.querySelector('[role=dialog]')).not.toBeNull(), { timeout: 15_000 });
      act(() => viewer.getState().closeMedia());
      act(() => viewer.getState().openMedia([item], 0));
      expect(container.querySelector('[role=dialog]')).not.toBeNull();
      expect(pageRenders - before).toBe(idleRuns ? 0 : 1);
    } finally {
      vi.doUnmock('./routes/pageRoutes');
      vi.unstubAllGlobals();
    }
  }, 30_000);
});
