// The views that are code chunks of their own, each loaded on first use.
// A chunk is named after its view and exports the view under that name.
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
