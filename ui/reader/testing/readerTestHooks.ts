// The demo build's hook for end-to-end tests and benchmarks of the reader:
// `window.__DW_TEST_READER__` offers the translation service (which goes
// through the native HTTP service to the fixture's endpoint), the count of
// post-row renders, a way to forget the cached and shown threads, and the settings
// and thread stores. Installed only when the page was built with the demo profile.
import { threadCache } from '../../data/cache';
import { useThreadStore } from '../../data/thread';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { rowRenders } from '../thread/rowRenders';
import { shouldAutoTranslate, translateText } from '../translation/translationService';

export interface DriftwellReaderTestHook {
  translateText: typeof translateText;
  shouldAutoTranslate: typeof shouldAutoTranslate;
  rowRenders: typeof rowRenders;
  /** Forgets the cached threads and the one the thread store shows. */
  clearThreadCache(): void;
  settings: typeof useSettingsStore;
  thread: typeof useThreadStore;
}

if (__DW_TEST_HOOKS__ && typeof window !== 'undefined') {
  const hook: DriftwellReaderTestHook = {
    translateText,
    shouldAutoTranslate,
    rowRenders,
    clearThreadCache: () => {
      threadCache.clear();
      useThreadStore.setState({ boardId: null, threadNo: null, lastLoadedThreadKey: null, posts: [], replyMap: new Map(), quoteMap: new Map(), replyMapsPending: false });
    },
    settings: useSettingsStore,
    thread: useThreadStore,
  };
  (window as Window & { __DW_TEST_READER__?: DriftwellReaderTestHook }).__DW_TEST_READER__ = hook;
}
