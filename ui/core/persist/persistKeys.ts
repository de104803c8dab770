// Every key of the store file "app-data.json", with the store that owns it.
// The value under each key is the JSON text of {state, version: 0}.
export const persistKeys = {
  settings: 'driftwell-settings-v1',
  stats: 'driftwell-stats-v1',
  filterWatcher: 'driftwell-filter-watcher-v1',
  updaterLog: 'driftwell-updater-log-v1',
  watchlist: 'driftwell-watchlist-v1',
  history: 'driftwell-history-v1',
  filters: 'driftwell-filters-v1',
  bookmarks: 'driftwell-bookmarks-v1',
  hiddenPosts: 'driftwell-hidden-posts-v1',
  blockedUsers: 'driftwell-blocked-users-v1',
  archives: 'driftwell-archives-v1',
  collections: 'driftwell-collections-v1',
} as const;

export type PersistKey = (typeof persistKeys)[keyof typeof persistKeys];

export const STORE_FILE = 'app-data.json';
