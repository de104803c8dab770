// The list's own controls under the header slot: search, the quick-filter
// chips, the view modes, the list toggles and Refresh.
import { useEffect, useRef } from 'react';
import { useThreadStore } from '../../data/threadStore';
import { SearchInput } from '../../shell/controls/SearchInput';
import type { ThreadViewMode } from '../../shell/settings/normalizers';
import { QUICK_FILTERS, type QuickFilterCounts } from './postList';
import { eventTargetsThread, type ThreadPage } from './useThreadPage';

const VIEW_MODES: readonly { value: ThreadViewMode; label: string }[] = [
  { value: 'normal', label: 'Posts' },
  { value: 'gallery', label: 'Gallery' },
  { value: 'compact', label: 'Compact' },
];

const pill = (on: boolean) =>
  `rounded-full px-2.5 py-0.5 text-xs ${on ? 'bg-[var(--accent)] text-white' : 'bg-zinc-200 text-zinc-700 hover:bg-zinc-300 dark:bg-zinc-800 dark:text-zinc-300 dark:hover:bg-zinc-700'}`;

export function ThreadControls({ page, counts, collapsedCount }: { page: ThreadPage; counts: QuickFilterCounts; collapsedCount: number }) {
  const searchText = useThreadStore((s) => s.searchText);
  const setSearchText = useThreadStore((s) => s.setSearchText);
  const searchRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const onSearch = (e: Event) => {
      if (eventTargetsThread(e)) searchRef.current?.focus();
    };
    window.addEventListener('driftwell:search', onSearch);
    return () => window.removeEventListener('driftwell:search', onSearch);
  }, []);

  return (
    <div className="flex flex-col gap-2 border-b border-zinc-200 px-4 py-2 dark:border-zinc-800" data-testid="thread-controls">
      <div className="flex flex-wrap items-center gap-2">
        <div className="min-w-40 flex-1">
          <SearchInput value={searchText} onChange={setSearchText} placeholder="Search in thread..." inputRef={searchRef} />
        </div>
        <div className="flex gap-1" role="group" aria-label="View mode">
          {VIEW_MODES.map((m) => (
            <button key={m.value} type="button" className={pill(page.viewMode === m.value)} aria-pressed={page.viewMode === m.value} onClick={() => page.setViewMode(m.value)}>
              {m.label}
            </button>
          ))}
        </div>
        {page.marker !== null ? (
          <button type="button" className={pill(page.hideRead)} aria-pressed={page.hideRead} onClick={() => page.setHideRead(!page.hideRead)}>
            Hide read
          </button>
        ) : null}
        <button type="button" className={pill(page.reversed)} aria-pressed={page.reversed} onClick={() => page.setReversed(!page.reversed)}>
          Newest first
        </button>
        <button type="button" className={pill(page.autoCollapse)} aria-pressed={page.autoCollapse} onClick={() => page.setAutoCollapse(!page.autoCollapse)}>
          {collapsedCount > 0 ? `Collapse (${collapsedCount})` : 'Collapse'}
        </button>
        <button type="button" className={pill(false)} onClick={page.refreshNow}>
          Refresh
        </button>
      </div>
      <div className="flex flex-wrap gap-1" data-testid="quick-filters">
        {QUICK_FILTERS.map((f) => (
          <button key={f.value} type="button" title={f.tooltip} className={pill(page.quickFilter === f.value)} aria-pressed={page.quickFilter === f.value} onClick={() => page.setQuickFilter(f.value)}>
            {f.label} {counts[f.value]}
          </button>
        ))}
      </div>
    </div>
  );
}
