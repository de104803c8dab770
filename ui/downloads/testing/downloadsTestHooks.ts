// The demo build's hook for end-to-end tests of downloads:
// `window.__DW_TEST_DOWNLOADS__` offers `enqueue` (as the post and card menus
// call it) and the queue's store. Installed only when the page was built with
// the demo profile.
import { useDownloadsStore } from '../../data/downloads/downloadsStore';
import { enqueue } from '../../data/downloads/enqueue';

export interface DriftwellDownloadsTestHook {
  enqueue: typeof enqueue;
  store: typeof useDownloadsStore;
}

if (__DW_TEST_HOOKS__ && typeof window !== 'undefined') {
  const hook: DriftwellDownloadsTestHook = { enqueue, store: useDownloadsStore };
  (window as Window & { __DW_TEST_DOWNLOADS__?: DriftwellDownloadsTestHook }).__DW_TEST_DOWNLOADS__ = hook;
}
