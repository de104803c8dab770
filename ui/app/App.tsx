import { Suspense, lazy, useEffect, useState } from 'react';
import { BrowserRouter } from 'react-router';
import { useGlobalKeyboardShortcuts } from './shortcuts/useGlobalKeyboardShortcuts';
import { UpdateBanner } from './updater/UpdateBanner';
import { PageRoutes } from './routes/pageRoutes';
import { idlePrefetchChunks, viewChunks } from './routes/viewChunks';
import { prefetchAll, scheduleIdle } from './boot/idlePrefetch';
import { loadOpenPalette } from './palette/CommandPalette';
import { loadPostCard } from '../reader';
import { onWindowClose } from './boot/pageExit';
import { useStatsStore } from '../data/library';
import { useFilterWatcherStore } from '../data/filters';
import { useMediaViewerStore } from '../data/thread';
import { useSettingsStore } from '../core/settings/settingsStore';
import { ToastRegion } from '../core/controls/Toast';

export const SCAN_INTERVAL_MS = 120_000;

const MediaViewer = lazy(() => viewChunks.MediaViewer().then((m) => ({ default: m.MediaViewer })));

/** One saved-search scan step: only while the page is visible and a search is enabled. */
export function runScanStep(): void {
  if (document.hidden) return;
  if (useFilterWatcherStore.hydration.phase() === 'pending') return;
  const { patterns, scanAll } = useFilterWatcherStore.getState();
  if (patterns.some((p) => p.enabled)) void scanAll();
}

/** The page-wide behaviour around the router. */
export function App() {
  const handleKeyDown = useGlobalKeyboardShortcuts();
  const startSession = useStatsStore((s) => s.startSession);
  const endSession = useStatsStore((s) => s.endSession);
  const [mediaViewerMounted, setMediaViewerMounted] = useState(false);
  // Only an opening before the viewer is mounted concerns the App: once it is, an opening or a closing
  // renders the viewer alone, never the page under it.
  const openedUnmounted = useMediaViewerStore((s) => s.isOpen && !mediaViewerMounted);

  useEffect(() => {
    window.addEventListener('keydown', handleKeyDown);
    return () => window.removeEventListener('keydown', handleKeyDown);
  }, [handleKeyDown]);

  // The usage session starts once the statistics have loaded (before that,
  // tracking reads as off and a write would replace the stored record) and
  // ends when the page goes away for good (a reload, the window closing) as
  // well as on unmount; the page's exit handling makes that last write land.
  useEffect(() => {
    let active = true;
    void useStatsStore.hydration.settled.then(() => active && startSession());
    const onPageHide = () => endSession();
    const onPageShow = (e: PageTransitionEvent) => e.persisted && startSession();
    window.addEventListener('pagehide', onPageHide);
    window.addEventListener('pageshow', onPageShow);
    const offClose = onWindowClose(endSession);
    return () => {
      active = false;
      window.removeEventListener('pagehide', onPageHide);
      window.removeEventListener('pageshow', onPageShow);
      offClose();
      endSession();
    };
  }, [startSession, endSession]);

  // The first scan runs once the saved searches and the settings have loaded.
  useEffect(() => {
    let active = true;
    void Promise.all([useFilterWatcherStore.hydration.settled, useSettingsStore.hydration.settled]).then(
      () => active && runScanStep(),
    );
    const timer = window.setInterval(runScanStep, SCAN_INTERVAL_MS);
    return () => {
      active = false;
      window.clearInterval(timer);
    };
  }, []);

  // The viewer is mounted (closed, it draws nothing) once its code has loaded
  // at the first idle moment, so that the first opening costs what a later
  // one does; an opening before that mounts it in the same render.
  if (openedUnmounted) setMediaViewerMounted(true);

  useEffect(
    () =>
      scheduleIdle(() => {
        prefetchAll([...idlePrefetchChunks.map((name) => viewChunks[name]), loadOpenPalette, loadPostCard]);
        viewChunks.MediaViewer().then(
          () => setMediaViewerMounted(true),
          () => {},
        );
      }),
    [],
  );

  return (
    <>
      <div className="h-full" data-page-root="">
        <UpdateBanner />
        <BrowserRouter>
          <PageRoutes />
        </BrowserRouter>
      </div>
      {mediaViewerMounted && (
        <Suspense fallback={null}>
          <MediaViewer />
        </Suspense>
      )}
      <ToastRegion />
    </>
  );
}
