// The update banner's state and its four procedures: check, install, restart
// and repair. Every step is written to the updater log.
import { useCallback, useEffect, useRef, useState } from 'react';
import { platformService } from '../../core/platformService';
import { persistKeys } from '../../core/persist/persistKeys';
import type { UpdateHandle } from '../../core/bridge/updateBridge';
import { updaterConfigured } from '../../core/buildConfig';
import { relaunchAfterLog } from './relaunchAfterLog';
import { useUpdaterLogStore } from './updaterLogStore';

export type BannerState = 'idle' | 'available' | 'downloading' | 'installed' | 'restarting' | 'error';

export function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

const log = (...args: Parameters<ReturnType<typeof useUpdaterLogStore.getState>['addEntry']>) =>
  useUpdaterLogStore.getState().addEntry(...args);

export function useUpdateBanner() {
  const [bannerState, setBannerState] = useState<BannerState>('idle');
  const [pendingUpdate, setPendingUpdate] = useState<UpdateHandle | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const [percent, setPercent] = useState(0);
  const [errorMessage, setErrorMessage] = useState<string | null>(null);

  const check = useCallback(async () => {
    setErrorMessage(null);
    log('info', 'check.start', 'Checking for updates.');
    try {
      const update = await platformService.checkForUpdate();
      if (!update) {
        setPendingUpdate(null);
        setBannerState('idle');
        return;
      }
      setDismissed(false);
      setPendingUpdate(update);
      setBannerState('available');
      log('success', 'check.available', `Update ${update.version} is available.`);
    } catch (failure) {
      const text = failureText(failure);
      setErrorMessage(text);
      setBannerState('error');
      log('error', 'check.error', text);
      console.error('[updater]', failure);
    }
  }, []);

  const install = useCallback(async () => {
    if (!pendingUpdate) return;
    setErrorMessage(null);
    setPercent(0);
    setBannerState('downloading');
    log('info', 'install.start', `Downloading ${pendingUpdate.version}.`);
    try {
      await platformService.installUpdate(pendingUpdate, (value) => setPercent(value));
    } catch (failure) {
      console.error('[updater] install failed:', failure);
      const text = failureText(failure);
      setErrorMessage(text);
      setBannerState('error');
      log('error', 'install.error', text);
      return;
    }
    log('success', 'install.done', `Update ${pendingUpdate.version} installed.`);
    setBannerState('restarting');
    log('info', 'relaunch.start', 'Restarting app to apply update.');
    try {
      await relaunchAfterLog();
    } catch (failure) {
      console.error('[updater] relaunch failed:', failure);
      setBannerState('installed');
      log('warn', 'relaunch.error', 'Auto-restart failed. Please restart manually.');
    }
  }, [pendingUpdate]);

  const restart = useCallback(async () => {
    setBannerState('restarting');
    log('info', 'relaunch.start', 'Restarting app to apply update.');
    try {
      await relaunchAfterLog();
    } catch {
      setBannerState('installed');
      log('warn', 'relaunch.error', 'Restart failed. Please relaunch manually.');
    }
  }, []);

  const repair = useCallback(async () => {
    try {
      useUpdaterLogStore.getState().clear();
      window.localStorage.removeItem(persistKeys.updaterLog);
      setDismissed(false);
      setBannerState('idle');
      setPendingUpdate(null);
      setPercent(0);
      setErrorMessage(null);
      log('warn', 'repair.run', 'Updater diagnostics reset.');
      await check();
    } catch {
      setBannerState('error');
    }
  }, [check]);

  // Retry installs the pending update again, or checks again when there is none.
  const retry = useCallback(() => (pendingUpdate ? install() : check()), [pendingUpdate, install, check]);

  // One check per page load (the ref keeps a re-run effect from checking twice).
  // A build without an update key has no update channel: it stays quiet.
  const checked = useRef(false);
  useEffect(() => {
    if (checked.current || !updaterConfigured) return;
    checked.current = true;
    void check();
  }, [check]);

  return {
    bannerState,
    pendingUpdate,
    dismissed,
    percent,
    errorMessage,
    install,
    restart,
    repair,
    retry,
    dismiss: () => setDismissed(true),
  };
}
