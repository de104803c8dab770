// The hook behind every image of the page, and the source of a relayed
// video's element. Direct addresses (4chan's media) go to the element as they
// are; relay addresses are loaded through the relayed-image cache and shown
// as object URLs. A failed relay load is
// tried again twice (with "dw_retry"), and `retry` starts another round.
import { useCallback, useEffect, useRef, useState } from 'react';
import { withRetryParam } from './imageRetry';
import { isRelayUrl, proxiedImageCache, type ImageLease } from './proxiedImageCache';

export interface ProxiedImageState {
  /** The address to put into the image element. */
  src: string | null;
  /** A relay load (or a retry of it) is under way. */
  isLoading: boolean;
  /** `src` came from the cache without waiting. */
  fromCache: boolean;
  /** Every attempt of the relay load failed. */
  failed: boolean;
}

export interface ProxiedImageResult extends ProxiedImageState {
  /** Starts another round of attempts after a failure. */
  retry(): void;
}

export interface ProxiedImageOptions {
  /** Keep the previous image on screen while a new relay URL loads (default true). */
  keepPrevious?: boolean;
}

/** Waits before the automatic retries of a failed relay load. */
export const RELAY_RETRY_DELAYS_MS: readonly number[] = [1500, 5000];

function direct(src: string | null): ProxiedImageState {
  return { src, isLoading: false, fromCache: false, failed: false };
}

export function initialProxiedImageState(url: string | null | undefined): ProxiedImageState {
  if (!url) return direct(null);
  if (!isRelayUrl(url)) return direct(url);
  const cached = proxiedImageCache.get(url);
  if (cached) return { src: cached, isLoading: false, fromCache: true, failed: false };
  return { src: null, isLoading: true, fromCache: false, failed: false };
}

function same(a: ProxiedImageState, b: ProxiedImageState): boolean {
  return a.src === b.src && a.isLoading === b.isLoading && a.fromCache === b.fromCache && a.failed === b.failed;
}

/**
 * What the hook reports for `url` on the render where the address has changed
 * but the load effect has not run yet: the state of the new address (a cache
 * hit, a direct address, or loading), never the old address's failure.
 */
function stateFor(url: string | null | undefined, prev: ProxiedImageState, keepPrevious: boolean): ProxiedImageState {
  const initial = initialProxiedImageState(url);
  if (!initial.isLoading) return initial;
  return { ...initial, src: keepPrevious ? prev.src : null };
}

export function useProxiedImage(url: string | null | undefined, options: ProxiedImageOptions = {}): ProxiedImageResult {
  const keepPrevious = options.keepPrevious ?? true;
  const [rawState, setRawState] = useState<ProxiedImageState>(() => initialProxiedImageState(url));
  const [round, setRound] = useState(0);
  // The address and retry round the state belongs to; a new one replaces the state at once, so that no
  // render reports the old address's failure (or picture) for the new one before the load effect runs.
  const key = `${round}\n${url ?? ''}`;
  const [stateKey, setStateKey] = useState(key);
  let state = rawState;
  if (stateKey !== key) {
    state = stateFor(url, rawState, keepPrevious);
    setStateKey(key);
    setRawState(state);
  }
  // The state this render reports, for the load effect: a direct address that it already shows needs no update.
  const shownState = useRef(state);
  shownState.current = state;
  const held = useRef<ImageLease | null>(null);
  const setState = useCallback((next: ProxiedImageState | ((prev: ProxiedImageState) => ProxiedImageState)) => {
    setRawState((prev) => {
      const value = typeof next === 'function' ? next(prev) : next;
      return same(prev, value) ? prev : value;
    });
  }, []);

  const hold = useCallback((next: ImageLease | null) => {
    const previous = held.current;
    held.current = next;
    if (previous && previous !== next) previous.release();
  }, []);

  useEffect(() => () => hold(null), [hold]);

  useEffect(() => {
    if (!url || !isRelayUrl(url)) {
      hold(null);
      // A same-value update would still cost the component another commit.
      if (!same(shownState.current, direct(url ?? null))) setState(direct(url ?? null));
      return;
    }
    const cached = proxiedImageCache.acquireCached(url);
    if (cached) {
      hold(cached);
      setState({ src: cached.src, isLoading: false, fromCache: true, failed: false });
      return;
    }
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    if (!keepPrevious) hold(null);
    setState((prev) => ({ src: keepPrevious ? prev.src : null, isLoading: true, fromCache: false, failed: false }));

    const firstAttempt = round * (RELAY_RETRY_DELAYS_MS.length + 1);
    const attempt = (n: number) => {
      proxiedImageCache.acquire(withRetryParam(url, firstAttempt + n)).then(
        (lease) => {
          if (cancelled) return lease.release();
          hold(lease);
          setState({ src: lease.src, isLoading: false, fromCache: false, failed: false });
        },
        () => {
          if (cancelled) return;
          if (n < RELAY_RETRY_DELAYS_MS.length) {
            timer = setTimeout(() => attempt(n + 1), RELAY_RETRY_DELAYS_MS[n]);
            return;
          }
          hold(null);
          setState({ src: null, isLoading: false, fromCache: false, failed: true });
        },
      );
    };
    attempt(0);
    return () => {
      cancelled = true;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [url, keepPrevious, round, hold, setState]);

  const retry = useCallback(() => setRound((r) => r + 1), []);
  return { ...state, retry };
}
