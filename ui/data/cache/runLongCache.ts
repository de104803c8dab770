// A cache of answers for the run, keyed by text, with at most one request in
// flight per key (later callers join it). Failures are never cached and
// leave an older entry as it was. It keeps at most `maxEntries` answers, the
// most recently used (read by key, or loaded): an entry past its freshness
// still shows a thread or catalog opened again at once while it is asked
// for anew, but a long session opens hundreds, and kept them all.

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
  /** Whether an answer is kept for the key; unlike get, it does not count as a use. */
  has(key: string): boolean;
  /** The keys kept, the least recently used first. */
  keys(): IterableIterator<string>;
  readonly size: number;
  clear(): void;
}

export function createRunLongCache<T>(freshMs: number, now: () => number = Date.now, maxEntries = Infinity): RunLongCache<T> {
  // In the order of use, the least recent first.
  const entries = new Map<string, CacheEntry<T>>();
  const pending = new Map<string, Promise<T>>();

  /** Puts the entry last, as the most recent, and lets go of the oldest beyond the bound. */
  const keep = (key: string, entry: CacheEntry<T>) => {
    entries.delete(key);
    entries.set(key, entry);
    for (const oldest of entries.keys()) {
      if (entries.size <= maxEntries) break;
      entries.delete(oldest);
    }
  };
  const use = (key: string): CacheEntry<T> | undefined => {
    const entry = entries.get(key);
    if (entry !== undefined) keep(key, entry);
    return entry;
  };

  const isFresh = (entry: CacheEntry<T> | undefined): entry is CacheEntry<T> =>
    entry !== undefined && now() - entry.fetchedAt < freshMs;

  return {
    get: use,
    isFresh,
    load(key, force, fetcher) {
      const entry = use(key);
      if (!force && isFresh(entry)) return Promise.resolve(entry.value);
      const running = pending.get(key);
      if (running) return running;
      const request = Promise.resolve()
        .then(fetcher)
        .then((value) => {
          keep(key, { value, fetchedAt: now() });
          return value;
        })
        .finally(() => {
          if (pending.get(key) === request) pending.delete(key);
        });
      pending.set(key, request);
      return request;
    },
    inFlight: (key) => pending.has(key),
    has: (key) => entries.has(key),
    keys: () => entries.keys(),
    get size() {
      return entries.size;
    },
    clear() {
      entries.clear();
      pending.clear();
    },
  };
}
