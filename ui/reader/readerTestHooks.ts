// The demo build's hook for end-to-end tests of the reader's services:
// `window.__DW_TEST_READER__` offers the translation service, which goes
// through the native HTTP service to the fixture's endpoint. Installed only
// when the page was built with the demo profile.
import { shouldAutoTranslate, translateText } from './translation/translationService';

export interface DriftwellReaderTestHook {
  translateText: typeof translateText;
  shouldAutoTranslate: typeof shouldAutoTranslate;
}

if (__DW_TEST_HOOKS__ && typeof window !== 'undefined') {
  const hook: DriftwellReaderTestHook = { translateText, shouldAutoTranslate };
  (window as Window & { __DW_TEST_READER__?: DriftwellReaderTestHook }).__DW_TEST_READER__ = hook;
}
