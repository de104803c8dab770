import { NavLink } from 'react-router';
import { badgeCount, type NavItem } from './navItems';
import { OutlineIcon } from '../../core/controls/OutlineIcon';

export interface NavItemLinkProps {
  item: NavItem;
  collapsed: boolean;
  watchlistUnread: number;
  filterWatcherUnseen: number;
}

const rowClass = (collapsed: boolean) => ({ isActive }: { isActive: boolean }) =>
  'relative flex items-center rounded-lg py-1.5 text-sm transition-colors ' +
  (collapsed ? 'justify-center px-0 ' : 'gap-2.5 px-3 ') +
  (isActive
    ? 'bg-[color-mix(in_oklab,var(--accent)_10%,transparent)] font-medium text-[var(--accent-text)]'
    : 'text-zinc-600 hover:bg-zinc-100 dark:text-zinc-400 dark:hover:bg-zinc-900');

/** One navigation entry: icon and label (or the icon alone while collapsed) with its unread count. */
export function NavItemLink({ item, collapsed, watchlistUnread, filterWatcherUnseen }: NavItemLinkProps) {
  const count = badgeCount(item, watchlistUnread, filterWatcherUnseen);
  return (
    <NavLink
      to={item.to}
      end={item.end}
      title={collapsed ? item.label : undefined}
      aria-label={collapsed ? item.label : undefined}
      className={rowClass(collapsed)}
    >
      <OutlineIcon d={item.icon} className="h-4 w-4 shrink-0" />
      {!collapsed && <span className="min-w-0 flex-1 truncate">{item.label}</span>}
      {count > 0 &&
        (collapsed ? (
          <span data-testid="nav-dot" className="absolute top-1 right-1 h-2 w-2 rounded-full bg-[var(--accent)]" />
        ) : (
          <span
            data-testid="nav-badge"
            className="inline-flex h-4 min-w-4 items-center justify-center rounded-full bg-[var(--accent)] px-1 text-[9px] font-bold text-white"
          >
            {count}
          </span>
        ))}
    </NavLink>
  );
}
