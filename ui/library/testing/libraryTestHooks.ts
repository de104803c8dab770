// The demo build's hook for end-to-end tests of the local library:
// `window.__DW_TEST_LIBRARY__` holds the snapshot, collection and saved-search
// stores and the media viewer's store. Installed only when the page was built with the
// demo profile.
import { useMediaViewerStore } from '../../data/thread';
import { useCollectionsStore, useArchiveStore } from '../../data/library';
import { useFilterWatcherStore } from '../../data/filters';

const stores = {
  archives: useArchiveStore,
  collections: useCollectionsStore,
  mediaViewer: useMediaViewerStore,
  filterWatcher: useFilterWatcherStore,
};

export interface DriftwellLibraryTestHook {
  stores: typeof stores;
  ready(): Promise<void>;
}

if (__DW_TEST_HOOKS__ && typeof window !== 'undefined') {
  const hook: DriftwellLibraryTestHook = {
    stores,
    ready: async () => {
      await Promise.all([
        useArchiveStore.hydration.settled,
        useCollectionsStore.hydration.settled,
        useFilterWatcherStore.hydration.settled,
      ]);
    },
  };
  (window as Window & { __DW_TEST_LIBRARY__?: DriftwellLibraryTestHook }).__DW_TEST_LIBRARY__ = hook;
}
