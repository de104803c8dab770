// The usage statistics as the pages show them: tracking on or off, its two
// actions, and the summary, computed again when a figure changes and, while a
// session runs, every STATS_TICK_MS so its elapsed time is counted in.
import { useEffect, useMemo, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useStatsStore } from './statsStore';

/** How often the figures are recomputed while a usage session runs. */
export const STATS_TICK_MS = 10_000;

export function useStatsSummary() {
  const stats = useStatsStore(
    useShallow((s) => ({
      trackingEnabled: s.trackingEnabled,
      daily: s.daily,
      boardViews: s.boardViews,
      totalSessions: s.totalSessions,
      totalSeconds: s.totalSeconds,
      currentSessionStartedAt: s.currentSessionStartedAt,
      setTrackingEnabled: s.setTrackingEnabled,
      resetStats: s.resetStats,
      getSummary: s.getSummary,
    })),
  );
  const { trackingEnabled, daily, boardViews, totalSessions, totalSeconds, currentSessionStartedAt, getSummary } = stats;

  const [tick, setTick] = useState(0);
  const sessionRuns = trackingEnabled && currentSessionStartedAt !== null;
  useEffect(() => {
    if (!sessionRuns) return;
    const timer = window.setInterval(() => setTick((n) => n + 1), STATS_TICK_MS);
    return () => window.clearInterval(timer);
  }, [sessionRuns, currentSessionStartedAt]);

  const summary = useMemo(
    () => getSummary(),
    // The figures depend on these fields and on the clock, which the tick stands for.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- getSummary reads these fields from the store, and the clock; the rule cannot see through it
    [getSummary, daily, boardViews, totalSessions, totalSeconds, currentSessionStartedAt, tick],
  );

  return { trackingEnabled, setTrackingEnabled: stats.setTrackingEnabled, resetStats: stats.resetStats, summary };
}
