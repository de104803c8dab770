import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import type { DailyStats } from './statsStore';

// A zone with daylight-saving time: in 2024 the last Sunday of March has 23
// hours and the last Sunday of October 25.
process.env.TZ = 'Europe/Berlin';

const KEY = 'driftwell-stats-v1';
const at = (y: number, m: number, d: number, h = 12, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const day = (threadsViewed: number, secondsSpent = 0, boardsVisited: string[] = []): DailyStats => ({
  threadsViewed,
  boardsVisited,
  secondsSpent,
});

/** Seeds the store file with a stored record, also one in an older layout. */
function seed(state: Record<string, unknown>) {
  fakePlatform.seed(KEY, JSON.stringify({ state, version: 0 }));
}

function saved() {
  return JSON.parse(fakePlatform.storeFile().saved.get(KEY) as string).state;
}

async function freshStore({ tracking = true } = {}) {
  vi.resetModules();
  const mod = await import('./statsStore');
  await flushPlatform();
  if (tracking) mod.useStatsStore.setState({ trackingEnabled: true });
  return mod;
}

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(at(2024, 3, 10));
});
afterEach(() => vi.useRealTimers());

describe('usage sessions', () => {
  it.each([
    ['whole seconds, rounded down', 90_999, 90],
    ['at most 4 hours', 5 * 3_600_000, 14_400],
    ['nothing for a clock that went backwards', -60_000, 0],
  ])('a session adds %s', async (_name, elapsed, seconds) => {
    const { useStatsStore: store } = await freshStore();
    store.getState().startSession();
    vi.setSystemTime(Date.now() + elapsed);
    store.getState().endSession();
    const s = store.getState();
    expect([s.totalSeconds, s.totalSessions, s.currentSessionStartedAt]).toEqual([seconds, 1, null]);
  });

  it('adds a session from 23:50 to 00:20 to the day it ends on', async () => {
    const { useStatsStore: store, localDateKey } = await freshStore();
    vi.setSystemTime(at(2024, 3, 10, 23, 50));
    store.getState().startSession();
    vi.setSystemTime(at(2024, 3, 11, 0, 20));
    store.getState().endSession();
    const { daily } = store.getState();
    expect(daily['2024-03-10'].secondsSpent).toBe(0);
    expect(daily['2024-03-11'].secondsSpent).toBe(1_800);
    expect(localDateKey(at(2024, 3, 11, 0, 20))).toBe('2024-03-11');
  });

  it('records the running session when tracking is switched off, and starts one when it is switched on', async () => {
    const { useStatsStore: store } = await freshStore({ tracking: false });
    store.getState().setTrackingEnabled(true);
    expect(store.getState().totalSessions).toBe(1);
    vi.setSystemTime(Date.now() + 30_000);
    store.getState().setTrackingEnabled(false);
    store.getState().trackThreadView('g');
    store.getState().startSession();
    const s = store.getState();
    expect([s.totalSeconds, s.totalSessions, s.currentSessionStartedAt, s.boardViews]).toEqual([30, 1, null, []]);
  });

  it('resetStats drops the time so far and restarts the running session at that moment; the rest of the run counts', async () => {
    const { useStatsStore: store } = await freshStore();
    store.getState().startSession();
    store.getState().trackThreadView('g');
    vi.setSystemTime(Date.now() + 60_000);
    store.getState().resetStats();
    const resetAt = Date.now();
    const summary = store.getState().getSummary();
    expect(summary.allTime).toEqual({ threadsViewed: 0, boardsVisited: 0, secondsSpent: 0 });
    expect(summary.topBoards).toEqual([]);
    expect([summary.totalSessions, store.getState().currentSessionStartedAt, store.getState().trackingEnabled]).toEqual([
      1,
      resetAt,
      true,
    ]);
    vi.setSystemTime(resetAt + 120_000);
    expect(store.getState().getSummary().today.secondsSpent).toBe(120);
    store.getState().endSession();
    await flushPlatform();
    expect([store.getState().totalSeconds, saved().totalSeconds]).toEqual([120, 120]);
  });

  it('resetStats with no session running starts none, and a later start counts as usual', async () => {
    const { useStatsStore: store } = await freshStore();
    store.setState({ totalSessions: 4, totalSeconds: 99 });
    store.getState().resetStats();
    expect([store.getState().totalSessions, store.getState().currentSessionStartedAt]).toEqual([0, null]);
    store.getState().startSession();
    expect(store.getState().totalSessions).toBe(1);
  });
});

describe('loading the stored statistics', () => {
  const stored = {
    defaultsRevision: 2,
    trackingEnabled: true,
    daily: { '2024-03-01': day(4, 60, ['g']) },
    boardViews: [['g', 3]],
    totalSessions: 7,
    totalSeconds: 600,
  };

  it('carries out a session start and views asked for before the load against the loaded record', async () => {
    seed(stored);
    vi.resetModules();
    const { useStatsStore: store } = await import('./statsStore');
    store.getState().startSession();
    store.getState().trackThreadView('a');
    expect(store.getState().totalSessions).toBe(0);
    await flushPlatform();
    const s = store.getState();
    expect(s.currentSessionStartedAt).toBe(Date.now());
    expect(saved()).toEqual({
      ...stored,
      daily: { '2024-03-01': day(4, 60, ['g']), '2024-03-10': day(1, 0, ['a']) },
      boardViews: [
        ['g', 3],
        ['a', 1],
      ],
      totalSessions: 8,
    });
  });

  it('starts no session before the load when the loaded record has tracking off', async () => {
    seed({ ...stored, trackingEnabled: false });
    vi.resetModules();
    const { useStatsStore: store } = await import('./statsStore');
    store.getState().startSession();
    await flushPlatform();
    expect([store.getState().currentSessionStartedAt, store.getState().totalSessions]).toEqual([null, 7]);
  });

  it.each([
    ['revision 1, tracking on, nothing recorded: tracking off', { defaultsRevision: 1, trackingEnabled: true }, false],
    ['no revision, tracking on, sessions recorded: stays on', { trackingEnabled: true, totalSessions: 2 }, true],
    ['revision 1, tracking on, board views recorded: stays on', { defaultsRevision: 1, trackingEnabled: true, boardViews: { g: 1 } }, true],
    ['revision 2, tracking on, nothing recorded: stays on', { defaultsRevision: 2, trackingEnabled: true }, true],
  ])('%s', async (_name, state, tracking) => {
    seed(state);
    const { useStatsStore: store } = await freshStore({ tracking: false });
    expect([store.getState().trackingEnabled, store.getState().defaultsRevision]).toEqual([tracking, 2]);
  });

  it('reads board views stored as an object by earlier builds', async () => {
    seed({ ...stored, boardViews: { g: 3, b: 1 } });
    const { useStatsStore: store } = await freshStore();
    expect(store.getState().boardViews).toEqual([
      ['g', 3],
      ['b', 1],
    ]);
  });
});

describe('counting', () => {
  it('counts nothing while tracking is off or for an empty board id', async () => {
    const { useStatsStore: store } = await freshStore({ tracking: false });
    const before = store.getState().getSummary();
    store.getState().trackThreadView('g');
    store.getState().trackBoardVisit('g');
    store.setState({ trackingEnabled: true });
    store.getState().trackThreadView('');
    store.getState().trackBoardVisit('');
    expect(store.getState().getSummary()).toEqual(before);
    expect(store.getState().daily).toEqual({});
  });

  it('keeps the 400 newest days and the all-time totals', async () => {
    const { useStatsStore: store, MAX_DAILY_RECORDS, localDateKey } = await freshStore();
    const daily: Record<string, DailyStats> = {};
    for (let i = 0; i < 400; i++) daily[localDateKey(new Date(2023, 0, 1 + i))] = day(1);
    store.setState({ daily, boardViews: [['g', 400]], totalSeconds: 9_999 });
    store.getState().trackThreadView('g');
    const s = store.getState();
    const keys = Object.keys(s.daily).sort();
    expect(keys).toHaveLength(MAX_DAILY_RECORDS);
    expect(keys[0]).toBe('2023-01-02');
    expect(keys[keys.length - 1]).toBe('2024-03-10');
    expect([s.boardViews, s.totalSeconds]).toEqual([[['g', 401]], 9_999]);
  });

  it('lists the 8 most viewed boards, ties in the order first counted, also for ids like integers', async () => {
    const { useStatsStore: store } = await freshStore();
    const order = ['g', '4', 'int', '100', '2', 'v', 'a', 'x1', '0'];
    for (const b of order) store.getState().trackThreadView(b);
    store.getState().trackThreadView('0');
    const top = () => store.getState().getSummary().topBoards;
    expect(top()).toEqual([
      { boardId: '0', views: 2 },
      ...['g', '4', 'int', '100', '2', 'v', 'a'].map((boardId) => ({ boardId, views: 1 })),
    ]);
    await flushPlatform();
    const { useStatsStore: restarted } = await freshStore();
    expect(restarted.getState().getSummary().topBoards).toEqual(top());
  });
});

describe('summary', () => {
  it('sums today, the rolling week of 7 local days across a daylight-saving change, and all time', async () => {
    const { useStatsStore: store } = await freshStore();
    vi.setSystemTime(at(2024, 4, 2, 9));
    store.setState({
      daily: {
        '2024-03-26': day(100, 100, ['old']),
        '2024-03-27': day(1, 10, ['g']),
        '2024-03-31': day(2, 20, ['g', 'a']),
        '2024-04-02': day(3, 30, ['v']),
      },
      totalSeconds: 1_000,
    });
    store.getState().startSession();
    vi.setSystemTime(at(2024, 4, 2, 9) + 45_000);
    expect(store.getState().getSummary()).toMatchObject({
      today: { threadsViewed: 3, boardsVisited: 1, secondsSpent: 75 },
      week: { threadsViewed: 6, boardsVisited: 3, secondsSpent: 105 },
      allTime: { threadsViewed: 106, boardsVisited: 4, secondsSpent: 1_045 },
    });
  });

  const streakCases: [string, number, string[], number, number][] = [
    ['today, yesterday and the day before', at(2024, 3, 10), ['2024-03-08', '2024-03-09', '2024-03-10'], 3, 3],
    ['yesterday and the day before, not today', at(2024, 3, 10), ['2024-03-08', '2024-03-09'], 0, 2],
    ['days 1, 2, 3, 10 and 11 (today the 11th)', at(2024, 3, 11), ['2024-03-01', '2024-03-02', '2024-03-03', '2024-03-10', '2024-03-11'], 2, 3],
    ['across the 23-hour day of March', at(2024, 4, 1, 0, 30), ['2024-03-29', '2024-03-30', '2024-03-31', '2024-04-01'], 4, 4],
    ['across the 25-hour day of October', at(2024, 10, 28, 23, 30), ['2024-10-26', '2024-10-27', '2024-10-28'], 3, 3],
    ['across a month and a year end', at(2024, 1, 1), ['2023-12-30', '2023-12-31', '2024-01-01'], 3, 3],
  ];
  it('runs in a zone with daylight-saving time', () => {
    expect([at(2024, 4, 1, 0) - at(2024, 3, 31, 0), at(2024, 10, 28, 0) - at(2024, 10, 27, 0)]).toEqual([
      23 * 3_600_000,
      25 * 3_600_000,
    ]);
  });

  it.each(streakCases)('streaks: %s', async (_name, now, active, current, longest) => {
    const { useStatsStore: store } = await freshStore();
    vi.setSystemTime(now);
    store.setState({
      daily: { ...Object.fromEntries(active.map((k) => [k, day(1)])), '2024-02-01': day(0, 0, ['visit only']) },
    });
    expect(store.getState().getSummary()).toMatchObject({ currentStreak: current, longestStreak: longest });
  });

  it('a running session of 30 seconds makes today active even with no thread viewed', async () => {
    const { useStatsStore: store } = await freshStore();
    store.setState({ daily: { '2024-03-09': day(1) } });
    expect(store.getState().getSummary()).toMatchObject({ currentStreak: 0, longestStreak: 1 });
    store.getState().startSession();
    vi.setSystemTime(Date.now() + 30_000);
    expect(store.getState().getSummary()).toMatchObject({ currentStreak: 2, longestStreak: 2 });
  });
});
