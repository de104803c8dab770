// A cache of answers for the run, keyed by text, with at most one request in
// flight per key (later callers join it). Failures are never cached and
// leave an older entry as it was.

export interface CacheEntry<T> {
  value: T;
  fetchedAt: number;
}

export interface RunLongCache<T> {
  get(key: string): CacheEntry<T> | undefined;
  /** Whether an entry is younger than the cache's freshness window. */
  isFresh(entry: CacheEntry<T> | undefined): entry is CacheEntry<T>;
  /**
   * A fresh entry's value (unless forced), else the request in flight for
   * the key, else a new request through `fetcher`.
   */
  load(key: string, force: boolean, fetcher: () => Promise<T>): Promise<T>;
  inFlight(key: string): boolean;
  clear(): void;
}

export function createRunLongCache<T>(freshMs: number, now: () => number = Date.now): RunLongCache<T> {
  const entries = new Map<string, CacheEntry<T>>();
  const pending = new Map<string, Promise<T>>();

  const isFresh = (entry: CacheEntry<T> | undefined): entry is CacheEntry<T> =>
    entry !== undefined && now() - entry.fetchedAt < freshMs;

  return {
    get: (key) => entries.get(key),
    isFresh,
    load(key, force, fetcher) {
      const entry = entries.get(key);
      if (!force && isFresh(entry)) return Promise.resolve(entry.value);
      const running = pending.get(key);
      if (running) return running;
      const request = Promise.resolve()
        .then(fetcher)
        .then((value) => {
          entries.set(key, { value, fetchedAt: now() });
          return value;
        })
        .finally(() => {
          if (pending.get(key) === request) pending.delete(key);
        });
      pending.set(key, request);
      return request;
    },
    inFlight: (key) => pending.has(key),
    clear() {
      entries.clear();
      pending.clear();
    },
  };
}
