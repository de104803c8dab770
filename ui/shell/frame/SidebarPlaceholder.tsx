import { NavLink } from 'react-router';
import { appName, appVersion } from '../buildConfig';
import { useSettingsStore } from '../settings/settingsStore';

// Stands in for the sidebar (sources, board list, board icons, collapse,
// refresh) until it is built: plain links to every page and the favourite
// boards, so the frame can be used meanwhile.

const pages: [string, string][] = [
  ['/', 'Home'],
  ['/foryou', 'For You'],
  ['/video', 'Video Feed'],
  ['/watchlist', 'Watchlist'],
  ['/bookmarks', 'Bookmarks'],
  ['/history', 'History'],
  ['/downloads', 'Downloads'],
  ['/collections', 'Collections'],
  ['/archives', 'Archives'],
  ['/filter-watcher', 'Saved Searches'],
  ['/hidden', 'Hidden Posts'],
  ['/blocked', 'Blocked Users'],
  ['/stats', 'Statistics'],
];

const linkClass = ({ isActive }: { isActive: boolean }) =>
  'block truncate rounded-lg px-3 py-1.5 text-sm transition-colors ' +
  (isActive
    ? 'bg-[color-mix(in_oklab,var(--accent)_15%,transparent)] font-medium text-[var(--accent)]'
    : 'text-zinc-600 hover:bg-zinc-200/60 dark:text-zinc-400 dark:hover:bg-zinc-800/60');

export function SidebarPlaceholder() {
  const favoriteBoards = useSettingsStore((s) => s.favoriteBoards);
  return (
    <aside
      data-testid="sidebar"
      className="flex w-60 shrink-0 flex-col border-r border-zinc-200/80 bg-white/70 dark:border-zinc-800/80 dark:bg-zinc-950"
    >
      <div className="px-4 pt-5 pb-3">
        <div className="text-lg font-semibold tracking-tight">{appName}</div>
        <div className="text-xs text-zinc-500">v{appVersion}</div>
      </div>
      <nav className="pane-scrollbar min-h-0 flex-1 space-y-0.5 overflow-y-auto px-2 pb-3" aria-label="Pages">
        {pages.map(([to, label]) => (
          <NavLink key={to} to={to} end={to === '/'} className={linkClass}>
            {label}
          </NavLink>
        ))}
        <div className="px-3 pt-4 pb-1 text-xs font-semibold tracking-wide text-zinc-400 uppercase">Boards</div>
        {favoriteBoards.map((id) => (
          <NavLink key={id} to={`/board/${id}`} className={linkClass}>
            /{id}/
          </NavLink>
        ))}
      </nav>
      <div className="border-t border-zinc-200/80 p-2 dark:border-zinc-800/80">
        <NavLink to="/settings" className={linkClass}>
          Settings
        </NavLink>
      </div>
    </aside>
  );
}
