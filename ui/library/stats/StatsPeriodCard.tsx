import { OutlineIcon } from '../../core/controls/OutlineIcon';
import { formatTimeSpent } from './formatTimeSpent';

export interface StatsPeriodCardProps {
  title: string;
  threadsViewed: number;
  boardsVisited: number;
  secondsSpent: number;
  /** Outline path data on a 24 by 24 view box. */
  icon: string;
  /** The icon tile's colour, one of the page's own constants. */
  iconColor: string;
}

export function StatsRow({ label, value }: { label: string; value: string | number }) {
  return (
    <div className="flex items-center justify-between gap-3 py-1.5 text-sm">
      <span className="text-zinc-500 dark:text-zinc-400">{label}</span>
      <span className="font-semibold tabular-nums text-zinc-900 dark:text-zinc-100">{value}</span>
    </div>
  );
}

export function StatsCard({ children, className = '' }: { children: React.ReactNode; className?: string }) {
  return (
    <section
      className={`rounded-2xl border border-zinc-200/80 bg-white/90 p-5 shadow-sm dark:border-zinc-800/80 dark:bg-zinc-900/80 ${className}`}
    >
      {children}
    </section>
  );
}

export function StatsPeriodCard({ title, threadsViewed, boardsVisited, secondsSpent, icon, iconColor }: StatsPeriodCardProps) {
  return (
    <StatsCard>
      <div className="mb-3 flex items-center gap-3">
        <span className="flex h-9 w-9 items-center justify-center rounded-xl text-white" style={{ backgroundColor: iconColor }}>
          <OutlineIcon d={icon} className="h-5 w-5" strokeWidth={2} />
        </span>
        <h2 className="text-base font-semibold text-zinc-900 dark:text-zinc-100">{title}</h2>
      </div>
      <StatsRow label="Threads viewed" value={threadsViewed} />
      <StatsRow label="Boards visited" value={boardsVisited} />
      <StatsRow label="Time spent" value={formatTimeSpent(secondsSpent)} />
    </StatsCard>
  );
}
