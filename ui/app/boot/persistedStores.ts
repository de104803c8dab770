// Creates the persisted stores of the main script, in the order of the store
// file's key table, so that each starts loading its fields at once and the
// settings are the first key read.
import '../../core/settings/settingsStore';
import '../../data/statsStore';
import '../../data/filterWatcherStore';
import '../updater/updaterLogStore';
import '../../data/watchlistStore';
import '../../data/historyStore';
import '../../data/filtersStore';
import '../../data/bookmarksStore';
import '../../data/hiddenPostsStore';
import '../../data/blockedUsersStore';
