// The personal data stores in one place: filter rules and profiles, history,
// watched threads, bookmarks, hidden posts, blocked posters and usage
// statistics. Importing this module creates them all, so each starts loading
// its stored value; in the demo build it also installs the test hook.
import './testHooks';

export { useFiltersStore } from './filtersStore';
export { useHistoryStore } from './historyStore';
export { useWatchlistStore } from './watchlistStore';
export { useBookmarksStore } from './bookmarksStore';
export { useHiddenPostsStore } from './hiddenPostsStore';
export { useBlockedUsersStore } from './blockedUsersStore';
export { useStatsStore } from './statsStore';
