// The page's fixed navigation: the main entries, the Library group and the
// Settings entry. Icons are outline path data on a 24 by 24 view box.

export type NavBadge = 'watchlist' | 'filterWatcher';

export interface NavItem {
  to: string;
  label: string;
  icon: string;
  /** Active only when the path equals `to` exactly. */
  end?: boolean;
  badge?: NavBadge;
}

const icons = {
  house: 'M3 10.5 12 3l9 7.5M5 9v11a1 1 0 0 0 1 1h4v-6h4v6h4a1 1 0 0 0 1-1V9',
  cube: 'M12 2.8 3.5 7.4v9.2l8.5 4.6 8.5-4.6V7.4L12 2.8ZM3.5 7.4 12 12l8.5-4.6M12 12v9.2',
  playCircle: 'M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18ZM10 8.5v7l5.5-3.5-5.5-3.5Z',
  bookmark: 'M6.5 3.5h11a1 1 0 0 1 1 1v16l-6.5-4.2-6.5 4.2v-16a1 1 0 0 1 1-1Z',
  eye: 'M2.5 12S6 5 12 5s9.5 7 9.5 7-3.5 7-9.5 7-9.5-7-9.5-7ZM12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6Z',
  barChart: 'M3.5 3.5v17h17M8 16.5v-4M12.5 16.5v-8M17 16.5v-6',
  stack: 'M7 3.5h10M5 7h14M4.5 10.5h15a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1h-15a1 1 0 0 1-1-1v-8a1 1 0 0 1 1-1Z',
  archiveBox: 'M3.5 4.5h17v4h-17v-4ZM5 8.5v10a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1v-10M10 12.5h4',
  clock: 'M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18ZM12 7v5l3.5 2',
  tray: 'M12 3.5v11M7.5 10l4.5 4.5 4.5-4.5M3.5 14.5v4a1 1 0 0 0 1 1h15a1 1 0 0 0 1-1v-4',
  eyeSlash:
    'M3 3l18 18M10.6 5.1A9.6 9.6 0 0 1 12 5c6 0 9.5 7 9.5 7a16 16 0 0 1-2.7 3.6M6.6 6.6C4 8.4 2.5 12 2.5 12s3.5 7 9.5 7c1.9 0 3.6-.7 5-1.6M9.9 9.9a3 3 0 0 0 4.2 4.2',
  funnel: 'M3.5 4.5h17l-6.5 8v5.5l-4 2.5v-8l-6.5-8Z',
  noEntry: 'M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18ZM5.6 5.6l12.8 12.8',
  cog:
    'M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6ZM12 18.5a6.5 6.5 0 1 0 0-13 6.5 6.5 0 0 0 0 13ZM12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1',
} as const;

export const navIcons = icons;

export const mainNavItems: readonly NavItem[] = [
  { label: 'Home', to: '/', icon: icons.house, end: true },
  { label: 'For You', to: '/foryou', icon: icons.cube },
  { label: 'Video Feed', to: '/video', icon: icons.playCircle },
  { label: 'Bookmarks', to: '/bookmarks', icon: icons.bookmark },
  { label: 'Watchlist', to: '/watchlist', icon: icons.eye, badge: 'watchlist' },
  { label: 'Stats', to: '/stats', icon: icons.barChart },
];

export const libraryNavItems: readonly NavItem[] = [
  { label: 'Collections', to: '/collections', icon: icons.stack },
  { label: 'Archives', to: '/archives', icon: icons.archiveBox },
  { label: 'History', to: '/history', icon: icons.clock },
  { label: 'Downloads', to: '/downloads', icon: icons.tray },
  { label: 'Hidden Posts', to: '/hidden', icon: icons.eyeSlash },
  { label: 'Filter Watcher', to: '/filter-watcher', icon: icons.funnel, badge: 'filterWatcher' },
  { label: 'Blocked Users', to: '/blocked', icon: icons.noEntry },
];

export const settingsNavItem: NavItem = { label: 'Settings', to: '/settings', icon: icons.cog };

/** The count an entry shows: its badge's count, else 0. */
export function badgeCount(item: NavItem, watchlistUnread: number, filterWatcherUnseen: number): number {
  if (item.badge === 'watchlist') return watchlistUnread;
  if (item.badge === 'filterWatcher') return filterWatcherUnseen;
  return 0;
}
