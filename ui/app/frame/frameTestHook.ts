// The demo build's hook for end-to-end tests of the frame: the UI store (to
// give an element a context menu the way the catalog cards and posts do) and
// the settings store. Product builds never carry it.
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useUiStore } from '../../core/uiStore';

export interface DriftwellFrameTestHook {
  ui: typeof useUiStore;
  settings: typeof useSettingsStore;
}

if (__DW_TEST_HOOKS__ && typeof window !== 'undefined') {
  const hook: DriftwellFrameTestHook = { ui: useUiStore, settings: useSettingsStore };
  (window as Window & { __DW_TEST_FRAME__?: DriftwellFrameTestHook }).__DW_TEST_FRAME__ = hook;
}
