import { useSettingsStore } from '../../core/settings/settingsStore';

/**
 * Demo builds only: "?dw-theme=dark|light|system" and "?dw-true-black=1|0" in
 * the page's address pick the look once the settings have loaded, so that the
 * frame can be looked at in each theme without the Settings page.
 */
export function applyPreviewQuery(): void {
  if (!__DW_TEST_HOOKS__) return;
  const params = new URLSearchParams(window.location.search);
  const theme = params.get('dw-theme');
  const trueBlack = params.get('dw-true-black');
  if (theme === null && trueBlack === null) return;
  void useSettingsStore.hydration.settled.then(() => {
    const s = useSettingsStore.getState();
    if (theme !== null) s.setTheme(theme);
    if (trueBlack !== null) s.setTrueBlackMode(trueBlack === '1');
  });
}
