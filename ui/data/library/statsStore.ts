// Usage statistics, recorded only while tracking is on (off by default):
// sessions and their seconds, threads viewed and boards visited per local
// day, thread views per board, and the summary the statistics and Settings
// pages show. Persisted under "driftwell-stats-v1"; the running session's
// start is not, so a session never survives a restart.
//
// Every change asked for before the stored statistics have loaded waits
// and runs once they have: the root's session start counts against the
// loaded record, and nothing written early replaces it.
import { createPersistedStore } from '../../core/persist/persistedStore';
import { persistKeys } from '../../core/persist/persistKeys';
import { createHydrationGate } from '../../core/persist/hydrationGate';

export const STATS_DEFAULTS_REVISION = 2;
export const MAX_SESSION_SECONDS = 14_400;
export const MAX_DAILY_RECORDS = 400;
export const TOP_BOARDS = 8;

export interface DailyStats {
  threadsViewed: number;
  boardsVisited: string[];
  secondsSpent: number;
}

/**
 * Thread views per board as [board id, views] pairs, in the order the boards
 * were first counted. A plain object would put board ids that look like
 * integers first, in numeric order, and lose the order ties are shown in.
 */
export type BoardViews = [boardId: string, views: number][];

export interface UsageStats {
  defaultsRevision: number;
  trackingEnabled: boolean;
  daily: Record<string, DailyStats>;
  boardViews: BoardViews;
  totalSessions: number;
  totalSeconds: number;
}

export interface PeriodSummary {
  threadsViewed: number;
  boardsVisited: number;
  secondsSpent: number;
}

export interface StatsSummary {
  today: PeriodSummary;
  week: PeriodSummary;
  allTime: PeriodSummary;
  totalSessions: number;
  currentStreak: number;
  longestStreak: number;
  topBoards: { boardId: string; views: number }[];
}

export interface StatsState extends UsageStats {
  currentSessionStartedAt: number | null;
  setTrackingEnabled(on: boolean): void;
  startSession(): void;
  endSession(): void;
  trackBoardVisit(boardId: string): void;
  trackThreadView(boardId: string): void;
  resetStats(): void;
  getSummary(): StatsSummary;
}

// ---- local days ----------------------------------------------------------------

const pad = (n: number) => String(n).padStart(2, '0');

/** The local date, year-month-day. */
export function localDateKey(time: number | Date): string {
  const d = new Date(time);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** Local midnight of a date key. */
function localMidnight(key: string): Date {
  const [y, m, d] = key.split('-').map(Number);
  return new Date(y, m - 1, d);
}

/** The key of the local day `offset` days from the given time (calendar days, not 24-hour steps). */
function dayKeyFrom(time: number, offset: number): string {
  const d = new Date(time);
  return localDateKey(new Date(d.getFullYear(), d.getMonth(), d.getDate() + offset));
}

// ---- pure steps ------------------------------------------------------------------

const emptyDay = (): DailyStats => ({ threadsViewed: 0, boardsVisited: [], secondsSpent: 0 });

/** Keeps the 400 newest days (greatest keys); with 400 or fewer nothing changes. */
export function pruneDailyStats(daily: Record<string, DailyStats>): Record<string, DailyStats> {
  const keys = Object.keys(daily);
  if (keys.length <= MAX_DAILY_RECORDS) return daily;
  const kept = keys.sort().slice(-MAX_DAILY_RECORDS);
  return Object.fromEntries(kept.map((k) => [k, daily[k]]));
}

function withDay(daily: Record<string, DailyStats>, key: string, change: (d: DailyStats) => DailyStats) {
  return pruneDailyStats({ ...daily, [key]: change(daily[key] ?? emptyDay()) });
}

const withBoard = (boards: string[], boardId: string) => (boards.includes(boardId) ? boards : [...boards, boardId]);

function addBoardView(views: BoardViews, boardId: string): BoardViews {
  const at = views.findIndex(([id]) => id === boardId);
  if (at < 0) return [...views, [boardId, 1]];
  const next = views.slice();
  next[at] = [boardId, views[at][1] + 1];
  return next;
}

/** Whole seconds between two times, clamped to 0..14400. */
function sessionSeconds(startedAt: number, now: number): number {
  return Math.min(MAX_SESSION_SECONDS, Math.max(0, Math.floor((now - startedAt) / 1000)));
}

/** Current and longest runs of consecutive active local days. */
export function computeStreaks(activeDays: Iterable<string>, now: number): { currentStreak: number; longestStreak: number } {
  const active = new Set(activeDays);
  if (active.size === 0) return { currentStreak: 0, longestStreak: 0 };
  const sorted = [...active].sort();
  let longest = 1;
  let run = 1;
  for (let i = 1; i < sorted.length; i++) {
    // Days of 23 or 25 hours still count as one day apart.
    const days = Math.round((localMidnight(sorted[i]).getTime() - localMidnight(sorted[i - 1]).getTime()) / 86_400_000);
    run = days === 1 ? run + 1 : 1;
    longest = Math.max(longest, run);
  }
  let current = 0;
  while (active.has(dayKeyFrom(now, -current))) current += 1;
  return { currentStreak: current, longestStreak: longest };
}

export function summarize(stats: UsageStats, sessionStartedAt: number | null, now: number): StatsSummary {
  const running = sessionStartedAt === null ? 0 : sessionSeconds(sessionStartedAt, now);
  const todayKey = localDateKey(now);
  const today = stats.daily[todayKey] ?? emptyDay();

  const weekBoards = new Set<string>();
  const week: PeriodSummary = { threadsViewed: 0, boardsVisited: 0, secondsSpent: running };
  for (let i = 0; i < 7; i++) {
    const day = stats.daily[dayKeyFrom(now, -i)];
    if (!day) continue;
    week.threadsViewed += day.threadsViewed;
    week.secondsSpent += day.secondsSpent;
    for (const b of day.boardsVisited) weekBoards.add(b);
  }
  week.boardsVisited = weekBoards.size;

  const allBoards = new Set<string>();
  let allThreads = 0;
  const activeDays: string[] = [];
  for (const [key, day] of Object.entries(stats.daily)) {
    allThreads += day.threadsViewed;
    for (const b of day.boardsVisited) allBoards.add(b);
    if (day.threadsViewed > 0 || day.secondsSpent > 0) activeDays.push(key);
  }
  if (running > 0) activeDays.push(todayKey);

  const topBoards = stats.boardViews
    .map(([boardId, views]) => ({ boardId, views }))
    .sort((a, b) => b.views - a.views)
    .slice(0, TOP_BOARDS);

  return {
    today: { threadsViewed: today.threadsViewed, boardsVisited: today.boardsVisited.length, secondsSpent: today.secondsSpent + running },
    week,
    allTime: { threadsViewed: allThreads, boardsVisited: allBoards.size, secondsSpent: stats.totalSeconds + running },
    totalSessions: stats.totalSessions,
    ...computeStreaks(activeDays, now),
    topBoards,
  };
}

/** Board views as stored now (pairs) or by earlier builds (an object). */
function readBoardViews(value: unknown): BoardViews {
  if (Array.isArray(value)) {
    return value.filter(
      (p): p is [string, number] => Array.isArray(p) && typeof p[0] === 'string' && typeof p[1] === 'number',
    );
  }
  if (value && typeof value === 'object') {
    return Object.entries(value as Record<string, unknown>).filter(
      (p): p is [string, number] => typeof p[1] === 'number',
    );
  }
  return [];
}

function neverRecorded(s: Partial<UsageStats> & { boardViews?: unknown }): boolean {
  return (
    !s.totalSessions &&
    !s.totalSeconds &&
    Object.keys(s.daily ?? {}).length === 0 &&
    readBoardViews(s.boardViews).length === 0
  );
}

/**
 * The loaded state: the stored fields over the defaults, brought up to the
 * current defaults revision. Fields changed before the load are not laid
 * over the stored ones (such changes wait for the load instead).
 */
export function migrateStats<S extends UsageStats & { currentSessionStartedAt: number | null }>(
  stored: Partial<UsageStats> | undefined,
  current: S,
): S {
  const next: S = { ...current, ...stored, boardViews: readBoardViews(stored?.boardViews ?? current.boardViews) };
  const revision = typeof stored?.defaultsRevision === 'number' ? stored.defaultsRevision : 0;
  if (revision < STATS_DEFAULTS_REVISION) {
    if (next.trackingEnabled && neverRecorded(stored ?? {})) next.trackingEnabled = false;
    next.defaultsRevision = STATS_DEFAULTS_REVISION;
  }
  if (!next.trackingEnabled) next.currentSessionStartedAt = null;
  return next;
}

// ---- the store ---------------------------------------------------------------------

const gate = createHydrationGate();

export const useStatsStore = createPersistedStore<StatsState, UsageStats>({
  key: persistKeys.stats,
  partialize: (s) => ({
    defaultsRevision: s.defaultsRevision,
    trackingEnabled: s.trackingEnabled,
    daily: s.daily,
    boardViews: s.boardViews,
    totalSessions: s.totalSessions,
    totalSeconds: s.totalSeconds,
  }),
  merge: (stored, current) => migrateStats(stored, current),
  create: (set, get) => {
    const begin = (s: StatsState, now: number): Partial<StatsState> => ({
      currentSessionStartedAt: now,
      totalSessions: s.totalSessions + 1,
      daily: withDay(s.daily, localDateKey(now), (d) => d),
    });
    /** The running session's seconds added to the day it ends on; no session runs afterwards. */
    const close = (s: StatsState, now: number): Partial<StatsState> => {
      if (s.currentSessionStartedAt === null) return {};
      if (!s.trackingEnabled) return { currentSessionStartedAt: null };
      const seconds = sessionSeconds(s.currentSessionStartedAt, now);
      return {
        currentSessionStartedAt: null,
        totalSeconds: s.totalSeconds + seconds,
        daily: withDay(s.daily, localDateKey(now), (d) => ({ ...d, secondsSpent: d.secondsSpent + seconds })),
      };
    };
    const counting = (boardId: string) => get().trackingEnabled && typeof boardId === 'string' && boardId !== '';

    return {
      defaultsRevision: STATS_DEFAULTS_REVISION,
      trackingEnabled: false,
      daily: {},
      boardViews: [],
      totalSessions: 0,
      totalSeconds: 0,
      currentSessionStartedAt: null,

      setTrackingEnabled: (on) =>
        gate.run(() => {
          if (!on) {
            set((s) => ({ ...close(s, Date.now()), trackingEnabled: false, currentSessionStartedAt: null }));
            return;
          }
          set({ trackingEnabled: true });
          get().startSession();
        }),

      // Always one state change, also when it starts nothing, so the record is written.
      startSession: () =>
        gate.run(() =>
          set((s) => {
            if (!s.trackingEnabled || s.currentSessionStartedAt !== null) return {};
            return begin(s, Date.now());
          }),
        ),

      endSession: () => gate.run(() => set((s) => close(s, Date.now()))),

      trackBoardVisit: (boardId) =>
        gate.run(() => {
          if (!counting(boardId)) return;
          set((s) => ({
            daily: withDay(s.daily, localDateKey(Date.now()), (d) => ({ ...d, boardsVisited: withBoard(d.boardsVisited, boardId) })),
          }));
        }),

      trackThreadView: (boardId) =>
        gate.run(() => {
          if (!counting(boardId)) return;
          set((s) => ({
            daily: withDay(s.daily, localDateKey(Date.now()), (d) => ({
              ...d,
              threadsViewed: d.threadsViewed + 1,
              boardsVisited: withBoard(d.boardsVisited, boardId),
            })),
            boardViews: addBoardView(s.boardViews, boardId),
          }));
        }),

      // The running session's time so far is dropped, and the session starts
      // over at this moment: the statistics begin again from now, and the rest
      // of the run still counts.
      resetStats: () =>
        gate.run(() =>
          set((s) => {
            const cleared: StatsState = { ...s, daily: {}, boardViews: [], totalSessions: 0, totalSeconds: 0 };
            if (!s.trackingEnabled || s.currentSessionStartedAt === null) return { ...cleared, currentSessionStartedAt: null };
            return { ...cleared, ...begin(cleared, Date.now()) };
          }),
        ),

      getSummary: () => summarize(get(), get().currentSessionStartedAt, Date.now()),
    };
  },
});

gate.attach(useStatsStore.hydration);
