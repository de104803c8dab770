// The statistics page: today, the rolling week and all time, streaks and the
// most viewed boards, with pause and reset. While tracking is off it is a
// notice with a button that turns tracking on. The cards go side by side from
// a page column of 48rem on (the column, not the window: the sidebar takes
// its share of a small window).
import { EmptyState } from '../../core/controls/EmptyState';
import { useStatsSummary } from '../../data/library';
import { StatsCard, StatsPeriodCard, StatsRow } from './StatsPeriodCard';
import { countText } from '../../core/countText';

const periodIcons = {
  calendar: 'M4.5 6.5h15v13h-15v-13ZM4.5 10.5h15M8.5 4v4M15.5 4v4',
  lines: 'M4.5 7h15M4.5 12h15M4.5 17h15',
  barChart: 'M3.5 3.5v17h17M8 16.5v-4M12.5 16.5v-8M17 16.5v-6',
} as const;

function TrackingOff({ enable }: { enable: () => void }) {
  return (
    <div className="mx-auto w-full max-w-[48rem] p-6">
      <StatsCard className="text-center">
        <h1 className="text-xl font-bold text-zinc-900 dark:text-zinc-100">Stats</h1>
        <p className="mt-2 text-sm text-zinc-500 dark:text-zinc-400">Session and browsing analytics are currently paused.</p>
        <button
          type="button"
          onClick={enable}
          className="mt-4 rounded-lg bg-[var(--accent)] px-4 py-2 text-sm font-semibold text-white shadow-sm hover:opacity-90"
        >
          Enable Stats Tracking
        </button>
      </StatsCard>
    </div>
  );
}

export function StatsView() {
  const { trackingEnabled, setTrackingEnabled, resetStats, summary } = useStatsSummary();

  if (!trackingEnabled) return <TrackingOff enable={() => setTrackingEnabled(true)} />;

  return (
    <div className="@container mx-auto w-full max-w-[64rem] p-6" data-testid="stats-view">
      <header className="mb-6 flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold text-zinc-900 dark:text-zinc-100">Stats</h1>
          <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">A quick snapshot of your Driftwell activity.</p>
        </div>
        <div className="flex gap-2">
          <button
            type="button"
            onClick={() => setTrackingEnabled(false)}
            className="rounded-lg border border-zinc-200 bg-white px-3 py-1.5 text-sm font-medium text-zinc-700 hover:bg-zinc-100 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-200 dark:hover:bg-zinc-800"
          >
            Pause tracking
          </button>
          <button
            type="button"
            onClick={resetStats}
            className="rounded-lg bg-red-500/10 px-3 py-1.5 text-sm font-medium text-red-600 hover:bg-red-500/20 dark:text-red-400"
          >
            Reset stats
          </button>
        </div>
      </header>

      <div className="grid grid-cols-1 gap-4 @3xl:grid-cols-3">
        <StatsPeriodCard title="Today" {...summary.today} icon={periodIcons.calendar} iconColor="#0A84FF" />
        <StatsPeriodCard title="This Week" {...summary.week} icon={periodIcons.lines} iconColor="#AF52DE" />
        <StatsPeriodCard title="All Time" {...summary.allTime} icon={periodIcons.barChart} iconColor="#32D74B" />
      </div>

      <div className="mt-4 grid grid-cols-1 gap-4 @3xl:grid-cols-2">
        <StatsCard>
          <h2 className="mb-2 text-base font-semibold text-zinc-900 dark:text-zinc-100">Streaks</h2>
          <StatsRow label="Current streak" value={countText(summary.currentStreak, 'day')} />
          <StatsRow label="Longest streak" value={countText(summary.longestStreak, 'day')} />
          <StatsRow label="Total sessions" value={summary.totalSessions} />
        </StatsCard>
        <StatsCard>
          <h2 className="mb-2 text-base font-semibold text-zinc-900 dark:text-zinc-100">Top Boards</h2>
          {summary.topBoards.length === 0 ? (
            <EmptyState title="No board activity yet" description="Open a few threads and your top boards will appear here." />
          ) : (
            <ol data-testid="top-boards">
              {summary.topBoards.map(({ boardId, views }, i) => (
                <li key={boardId} className="flex items-center justify-between gap-3 py-1.5 text-sm">
                  <span className="min-w-0 truncate font-mono text-[var(--accent-text)]">
                    {i + 1}. /{boardId}/
                  </span>
                  <span className="shrink-0 tabular-nums text-zinc-600 dark:text-zinc-300">{views} views</span>
                </li>
              ))}
            </ol>
          )}
        </StatsCard>
      </div>
    </div>
  );
}
