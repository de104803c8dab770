// The views that are code chunks of their own, each loaded on first use.
// A chunk is named after its view and exports the view under that name.

export const viewChunks = {
  ForYouView: () => import('../../library/ForYouView'),
  ThreadView: () => import('../../reader/ThreadView'),
  VideoFeedView: () => import('../../library/VideoFeedView'),
  BookmarksView: () => import('../../library/BookmarksView'),
  HistoryView: () => import('../../library/HistoryView'),
  DownloadsView: () => import('../../downloads/DownloadsView'),
  WatchlistView: () => import('../../library/WatchlistView'),
  StatsView: () => import('../../library/StatsView'),
  ArchivesView: () => import('../../library/ArchivesView'),
  CollectionsView: () => import('../../library/CollectionsView'),
  HiddenPostsView: () => import('../../library/HiddenPostsView'),
  FilterWatcherView: () => import('../../library/FilterWatcherView'),
  BlockedUsersView: () => import('../../library/BlockedUsersView'),
  SettingsView: () => import('../settings/SettingsView'),
  MediaViewer: () => import('../../reader/MediaViewer'),
} as const;

export type ViewChunkName = keyof typeof viewChunks;

/** Loaded ahead when the page is first idle. */
export const idlePrefetchChunks: readonly ViewChunkName[] = [
  'ThreadView',
  'ForYouView',
  'VideoFeedView',
  'CollectionsView',
  'StatsView',
  'SettingsView',
];
