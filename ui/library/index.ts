// The library's pages, each loaded on first use: For You,
// the video feed, the personal lists, the watchlist, statistics, archives,
// collections and saved searches.
export const loadForYouView = () => import('./foryou/ForYouView');
export const loadVideoFeedView = () => import('./videofeed/VideoFeedView');
export const loadBookmarksView = () => import('./lists/BookmarksView');
export const loadHistoryView = () => import('./lists/HistoryView');
export const loadHiddenPostsView = () => import('./lists/HiddenPostsView');
export const loadBlockedUsersView = () => import('./lists/BlockedUsersView');
export const loadWatchlistView = () => import('./watchlist/WatchlistView');
export const loadStatsView = () => import('./stats/StatsView');
export const loadArchivesView = () => import('./archives/ArchivesView');
export const loadCollectionsView = () => import('./collections/CollectionsView');
export const loadFilterWatcherView = () => import('./watcher/FilterWatcherView');
/** The demo build's test hook of the library's stores. */
export const loadLibraryTestHooks = () => import('./testing/libraryTestHooks');
