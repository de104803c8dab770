// The demo build's hook for end-to-end tests: `window.__DW_TEST__.stores`
// holds the personal stores, and `ready()` resolves once all of them have
// loaded their stored values. Installed only when the page was built with
// the demo profile; product builds never carry it.
import { useBlockedUsersStore, useBookmarksStore, useHiddenPostsStore, useHistoryStore, useStatsStore, useWatchlistStore } from '../library';
import { useFiltersStore } from '../filters';
import './dataTestHooks';

const stores = {
  filters: useFiltersStore,
  history: useHistoryStore,
  watchlist: useWatchlistStore,
  bookmarks: useBookmarksStore,
  hiddenPosts: useHiddenPostsStore,
  blockedUsers: useBlockedUsersStore,
  stats: useStatsStore,
};

export interface DriftwellTestHook {
  stores: typeof stores;
  /** The load phase of every store once all have settled ("ready" or "failed"). */
  ready(): Promise<Record<keyof typeof stores, string>>;
}

if (__DW_TEST_HOOKS__ && typeof window !== 'undefined') {
  const hook: DriftwellTestHook = {
    stores,
    ready: async () => {
      const names = Object.keys(stores) as (keyof typeof stores)[];
      const phases = await Promise.all(names.map((n) => stores[n].hydration.settled));
      return Object.fromEntries(names.map((n, i) => [n, phases[i]])) as Record<keyof typeof stores, string>;
    },
  };
  (window as Window & { __DW_TEST__?: DriftwellTestHook }).__DW_TEST__ = hook;
}
