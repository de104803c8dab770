// Usage statistics, recorded only while tracking is on (off by default).
// Persisted under "driftwell-stats-v1"; the running session's start is not.
// Thread and board counting and the summary come with the statistics work.
import { createPersistedStore } from '../shell/persist/persistedStore';
import { persistKeys } from '../shell/persist/persistKeys';

export const STATS_DEFAULTS_REVISION = 2;
export const MAX_SESSION_SECONDS = 14_400;
export const MAX_DAILY_RECORDS = 400;

export interface DailyStats {
  threadsViewed: number;
  boardsVisited: string[];
  secondsSpent: number;
}

export interface UsageStats {
  defaultsRevision: number;
  trackingEnabled: boolean;
  daily: Record<string, DailyStats>;
  boardViews: Record<string, number>;
  totalSessions: number;
  totalSeconds: number;
}

export interface StatsState extends UsageStats {
  currentSessionStartedAt: number | null;
  startSession(): void;
  endSession(): void;
  setTrackingEnabled(on: boolean): void;
}

/** The local date, year-month-day. */
export function localDateKey(time: number): string {
  const d = new Date(time);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

function withDay(daily: Record<string, DailyStats>, day: string, change: (d: DailyStats) => DailyStats) {
  const current = daily[day] ?? { threadsViewed: 0, boardsVisited: [], secondsSpent: 0 };
  const next = { ...daily, [day]: change(current) };
  const days = Object.keys(next).sort().reverse();
  if (days.length <= MAX_DAILY_RECORDS) return next;
  return Object.fromEntries(days.slice(0, MAX_DAILY_RECORDS).map((k) => [k, next[k]]));
}

/** The running session's time added to today, or nothing when no session counts. */
function closeSession(s: StatsState, now: number): Partial<StatsState> {
  if (s.currentSessionStartedAt === null) return {};
  if (!s.trackingEnabled) return { currentSessionStartedAt: null };
  const seconds = Math.min(MAX_SESSION_SECONDS, Math.max(0, Math.round((now - s.currentSessionStartedAt) / 1000)));
  return {
    currentSessionStartedAt: null,
    totalSeconds: s.totalSeconds + seconds,
    daily: withDay(s.daily, localDateKey(now), (d) => ({ ...d, secondsSpent: d.secondsSpent + seconds })),
  };
}

function neverRecorded(s: Partial<UsageStats>): boolean {
  return (
    !s.totalSessions &&
    !s.totalSeconds &&
    Object.keys(s.daily ?? {}).length === 0 &&
    Object.keys(s.boardViews ?? {}).length === 0
  );
}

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
  create: (set) => ({
    defaultsRevision: STATS_DEFAULTS_REVISION,
    trackingEnabled: false,
    daily: {},
    boardViews: {},
    totalSessions: 0,
    totalSeconds: 0,
    currentSessionStartedAt: null,
    startSession: () =>
      set((s) => {
        if (!s.trackingEnabled || s.currentSessionStartedAt !== null) return {};
        const now = Date.now();
        return {
          currentSessionStartedAt: now,
          totalSessions: s.totalSessions + 1,
          daily: withDay(s.daily, localDateKey(now), (d) => d),
        };
      }),
    endSession: () =>
      set((s) => closeSession(s, Date.now())),
    setTrackingEnabled: (on) =>
      set((s) => {
        if (!on) return { ...closeSession(s, Date.now()), trackingEnabled: false, currentSessionStartedAt: null };
        if (s.currentSessionStartedAt !== null) return { trackingEnabled: true };
        const now = Date.now();
        return {
          trackingEnabled: true,
          currentSessionStartedAt: now,
          totalSessions: s.totalSessions + 1,
          daily: withDay(s.daily, localDateKey(now), (d) => d),
        };
      }),
  }),
  merge: (stored, current, early) => {
    const next: StatsState = { ...current, ...stored, ...early };
    const revision = typeof stored?.defaultsRevision === 'number' ? stored.defaultsRevision : 0;
    if (revision < STATS_DEFAULTS_REVISION) {
      if (next.trackingEnabled && neverRecorded(next)) next.trackingEnabled = false;
      next.defaultsRevision = STATS_DEFAULTS_REVISION;
    }
    if (!next.trackingEnabled) next.currentSessionStartedAt = null;
    return next;
  },
});
