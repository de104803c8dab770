// Loads the larger views ahead, once, when the page is first idle.

const IDLE_TIMEOUT_MS = 2800;
const FALLBACK_DELAY_MS = 1200;

/** Schedules `run` for the first idle moment; returns the cancellation. */
export function scheduleIdle(run: () => void): () => void {
  const w = window as Window & typeof globalThis;
  if (typeof w.requestIdleCallback === 'function') {
    const id = w.requestIdleCallback(run, { timeout: IDLE_TIMEOUT_MS });
    return () => {
      if (typeof w.cancelIdleCallback === 'function') w.cancelIdleCallback(id);
    };
  }
  const timer = window.setTimeout(run, FALLBACK_DELAY_MS);
  return () => window.clearTimeout(timer);
}

/** Starts every loader at once; their results and failures are not awaited. */
export function prefetchAll(loaders: readonly (() => Promise<unknown>)[]): void {
  for (const load of loaders) {
    // A chunk that fails is handled by the chunk-load recovery.
    load().catch(() => {});
  }
}
