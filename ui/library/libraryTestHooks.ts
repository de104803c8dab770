// The demo build's hook for end-to-end tests of the local library:
// `window.__DW_TEST_LIBRARY__` holds the snapshot and collection stores and
// the media viewer's store. Installed only when the page was built with the
// demo profile.
import { useMediaViewerStore } from '../reader/mediaViewerStore';
import { useCollectionsStore } from './collections/collectionsStore';
import { useArchiveStore } from './snapshotStore';

const stores = { archives: useArchiveStore, collections: useCollectionsStore, mediaViewer: useMediaViewerStore };

export interface DriftwellLibraryTestHook {
  stores: typeof stores;
  ready(): Promise<void>;
}

if (__DW_TEST_HOOKS__ && typeof window !== 'undefined') {
  const hook: DriftwellLibraryTestHook = {
    stores,
    ready: async () => {
      await Promise.all([useArchiveStore.hydration.settled, useCollectionsStore.hydration.settled]);
    },
  };
  (window as Window & { __DW_TEST_LIBRARY__?: DriftwellLibraryTestHook }).__DW_TEST_LIBRARY__ = hook;
}
