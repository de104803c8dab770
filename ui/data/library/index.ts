// The personal records: bookmarks, history, hidden posts, blocked posters,
// the watchlist, collections, snapshots and statistics.

export { useBlockedUsersStore, type BlockedUser, type BlockedUsersState } from './blockedUsersStore';
export { bookmarkFor, bookmarkKey, useBookmarksStore, type Bookmark, type BookmarksState } from './bookmarksStore';
export { COLLECTION_MEDIA_TYPES, collectionItemFields, newCollectionName, readStoredCollections, useCollectionsStore, type CollectionItem, type CollectionItemFields, type CollectionMediaType, type CollectionsState, type MediaCollection } from './collectionsStore';
export { hiddenPostSnippet, MAX_HIDDEN_POSTS, useHiddenPostsStore, type HiddenPost, type HiddenPostsState } from './hiddenPostsStore';
export { historyEntryFor, MAX_HISTORY_ENTRIES, useHistoryStore, type HistoryEntry, type HistoryState } from './historyStore';
export { ARCHIVED_POST_FIELDS, buildSnapshot, MAX_SNAPSHOTS, readArchiveMetadata, SNAPSHOT_SNIPPET_LENGTH, SNAPSHOT_STORE_FILE, toArchivedPost, useArchiveStore, type ArchivedPost, type ArchiveMetadata, type ArchiveSnapshot, type ArchiveState, type MetadataEntry, type SaveSnapshotInput } from './snapshotStore';
export { computeStreaks, localDateKey, MAX_DAILY_RECORDS, MAX_SESSION_SECONDS, migrateStats, pruneDailyStats, STATS_DEFAULTS_REVISION, summarize, TOP_BOARDS, useStatsStore, type BoardViews, type DailyStats, type PeriodSummary, type StatsState, type StatsSummary, type UsageStats } from './statsStore';
export { STATS_TICK_MS, useStatsSummary } from './useStatsSummary';
export { unreadCount, useWatchlistStore, WATCH_CHECK_BATCH, type WatchlistEntry, type WatchlistState } from './watchlistStore';
