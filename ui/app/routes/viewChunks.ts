// The views loaded on first use. Each loader yields a module that exports the
// view under its name; the build puts all of them in one shared script
// (build/lazyChunk.ts).
import { loadDownloadsView } from '../../downloads';
import {
  loadArchivesView,
  loadBlockedUsersView,
  loadBookmarksView,
  loadCollectionsView,
  loadFilterWatcherView,
  loadForYouView,
  loadHiddenPostsView,
  loadHistoryView,
  loadStatsView,
  loadVideoFeedView,
  loadWatchlistView,
} from '../../library';
import { loadMediaViewer, loadThreadView } from '../../reader';

export const viewChunks = {
  ForYouView: loadForYouView,
  ThreadView: loadThreadView,
  VideoFeedView: loadVideoFeedView,
  BookmarksView: loadBookmarksView,
  HistoryView: loadHistoryView,
  DownloadsView: loadDownloadsView,
  WatchlistView: loadWatchlistView,
  StatsView: loadStatsView,
  ArchivesView: loadArchivesView,
  CollectionsView: loadCollectionsView,
  HiddenPostsView: loadHiddenPostsView,
  FilterWatcherView: loadFilterWatcherView,
  BlockedUsersView: loadBlockedUsersView,
  SettingsView: () => import('../settings/SettingsView'),
  MediaViewer: loadMediaViewer,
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
