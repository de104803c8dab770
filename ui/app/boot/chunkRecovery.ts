// Recovery from code chunks that fail to load (a new build replaced the
// files, a broken transfer): the page reloads once at the same route; the next
// failure after that reload is left to the error views, the one after that
// reloads again.

export const CHUNK_RELOAD_FLAG = '__driftwell_chunk_reload_once__';
export const CHUNK_RELOAD_QUERY = '__dw_reload';
/** The build's event for a chunk (or a chunk it needs) that failed to load. */
export const PRELOAD_ERROR_EVENT = 'vite:preloadError';

const CHUNK_ERROR_TEXTS = [
  'dynamically imported module', // Chromium and Firefox
  'importing a module script failed', // WebKit
];

function messageOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (!value || typeof value !== 'object') return '';
  const v = value as Record<string, unknown>;
  if (typeof v.message === 'string') return v.message;
  if (typeof v.reason === 'string') return v.reason;
  const reason = v.reason as Record<string, unknown> | null | undefined;
  if (reason && typeof reason === 'object' && typeof reason.message === 'string') return reason.message;
  if (typeof v.payload === 'string') return v.payload;
  return '';
}

export function isChunkLoadError(value: unknown): boolean {
  const message = messageOf(value).toLowerCase();
  return CHUNK_ERROR_TEXTS.some((text) => message.includes(text));
}

/** How the recovery reload leaves the page (replaced in tests, where jsdom cannot navigate). */
export const chunkReloadNavigation = {
  replace: (url: string) => window.location.replace(url),
};

export function reloadOnceAfterChunkError(): void {
  try {
    if (window.sessionStorage.getItem(CHUNK_RELOAD_FLAG) === '1') {
      window.sessionStorage.removeItem(CHUNK_RELOAD_FLAG);
      return;
    }
    window.sessionStorage.setItem(CHUNK_RELOAD_FLAG, '1');
  } catch {
    // No session storage: reload all the same.
  }
  const url = new URL(window.location.href);
  url.searchParams.set(CHUNK_RELOAD_QUERY, Date.now().toString(36));
  chunkReloadNavigation.replace(url.toString());
}

/**
 * Whether the page is being left. Leaving cancels the chunk loads still
 * running, and their failures must not send the page back to its old route
 * in place of the one being opened. A beforeunload that no navigation
 * follows (a link that became a download) stops counting after a while.
 */
let leaving = false;
let leavingTimer: ReturnType<typeof setTimeout> | undefined;
export const LEAVING_GRACE_MS = 3000;

function onBeforeUnload(): void {
  leaving = true;
  clearTimeout(leavingTimer);
  leavingTimer = setTimeout(() => (leaving = false), LEAVING_GRACE_MS);
}

function onPageHide(): void {
  clearTimeout(leavingTimer);
  leaving = true;
}

function onPageShow(): void {
  clearTimeout(leavingTimer);
  leaving = false;
}

function onPreloadError(event: Event): void {
  // Cancelled always: the failed load completes without a module.
  event.preventDefault();
  const e = event as Event & { payload?: unknown; detail?: unknown };
  const error = e.payload ?? e.detail;
  if (isChunkLoadError(error) && !leaving) reloadOnceAfterChunkError();
}

function onUnhandledRejection(event: PromiseRejectionEvent): void {
  if (!isChunkLoadError(event.reason)) return;
  event.preventDefault();
  if (!leaving) reloadOnceAfterChunkError();
}

/** Installs the window listeners; returns their removal (for tests). */
export function installChunkRecovery(): () => void {
  window.addEventListener(PRELOAD_ERROR_EVENT, onPreloadError);
  window.addEventListener('unhandledrejection', onUnhandledRejection);
  window.addEventListener('beforeunload', onBeforeUnload);
  window.addEventListener('pagehide', onPageHide);
  window.addEventListener('pageshow', onPageShow);
  return () => {
    window.removeEventListener(PRELOAD_ERROR_EVENT, onPreloadError);
    window.removeEventListener('unhandledrejection', onUnhandledRejection);
    window.removeEventListener('beforeunload', onBeforeUnload);
    window.removeEventListener('pagehide', onPageHide);
    window.removeEventListener('pageshow', onPageShow);
    onPageShow();
  };
}
