import type { ImageboardSource } from '../../data/api';
import { OutlineIcon } from '../../core/controls/OutlineIcon';
import { chooseSource, refreshViews, toggleNsfw } from './sidebarActions';
import { sourceBadge } from './sidebarBoards';
import { sidebarIcons } from './sidebarIcons';

export const nsfwButtonClass = (on: boolean) =>
  on
    ? 'bg-red-500/12 text-red-600 hover:bg-red-500/20 dark:text-red-400'
    : 'bg-emerald-500/12 text-emerald-700 hover:bg-emerald-500/20 dark:text-emerald-400';

interface QuickControlsProps {
  sources: readonly ImageboardSource[];
  selectedSource: string;
  showNsfw: boolean;
}

/** The expanded sidebar's bottom card: source grid, NSFW visibility, refresh. */
export function QuickControls({ sources, selectedSource, showNsfw }: QuickControlsProps) {
  return (
    <div className="shrink-0 border-t border-zinc-200/80 px-1.5 py-2 dark:border-zinc-800/80">
      <div className="rounded-xl border border-zinc-200/80 bg-white/75 p-1.5 shadow-sm dark:border-zinc-800/80 dark:bg-zinc-950/70">
        <div className="mb-1.5 text-[10px] tracking-wide text-zinc-500 uppercase">Quick Controls</div>
        <div className="grid grid-cols-2 gap-1 rounded-lg bg-zinc-100 p-1 dark:bg-zinc-900">
          {sources.map((source) => {
            const selected = source.id === selectedSource;
            return (
              <button
                key={source.id}
                type="button"
                title={`Switch source to ${source.name}`}
                aria-pressed={selected}
                onClick={() => chooseSource(source.id)}
                className={
                  'flex min-w-0 items-center gap-1 rounded-md px-1 py-1 text-left transition-colors ' +
                  (selected ? 'bg-[var(--accent)] text-white shadow-sm' : 'text-zinc-600 hover:bg-zinc-200/70 dark:text-zinc-400 dark:hover:bg-zinc-800')
                }
              >
                <span
                  className={
                    'inline-flex min-w-4 shrink-0 items-center justify-center rounded px-0.5 text-[9px] font-bold ' +
                    (selected ? 'bg-white/25' : 'bg-zinc-200 dark:bg-zinc-800')
                  }
                >
                  {sourceBadge(source)}
                </span>
                {/* Wraps rather than cutting a long name; a slash may end a line. */}
                <span data-testid="source-name" className="min-w-0 text-[11px] leading-tight font-semibold break-words">
                  {source.name.replaceAll('/', '/\u200b')}
                </span>
              </button>
            );
          })}
        </div>
        <div className="mt-1.5 flex gap-1">
          <button
            type="button"
            title="Toggle NSFW visibility"
            onClick={toggleNsfw}
            className={'flex-1 rounded-md px-2 py-1 text-[11px] font-semibold transition-colors ' + nsfwButtonClass(showNsfw)}
          >
            {showNsfw ? 'NSFW On' : 'Safe Mode'}
          </button>
          <button
            type="button"
            title="Refresh board list"
            onClick={refreshViews}
            className="flex items-center gap-1 rounded-md px-2 py-1 text-[11px] font-semibold text-zinc-600 hover:bg-zinc-100 dark:text-zinc-400 dark:hover:bg-zinc-900"
          >
            <OutlineIcon d={sidebarIcons.refresh} className="h-3 w-3" strokeWidth={2} />
            Refresh
          </button>
        </div>
      </div>
    </div>
  );
}
