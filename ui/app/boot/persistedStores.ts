// Creates the persisted stores of the main script, in the order of the store
// file's key table, so that each starts loading its fields at once and the
// settings are the first key read.
import '../../core/settings/settingsStore';
import '../../data/library/statsStore';
import '../../data/filters/filterWatcherStore';
import '../updater/updaterLogStore';
import '../../data/library/watchlistStore';
import '../../data/library/historyStore';
import '../../data/filters/filtersStore';
import '../../data/library/bookmarksStore';
import '../../data/library/hiddenPostsStore';
import '../../data/library/blockedUsersStore';
