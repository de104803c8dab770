// A cache of answers for the run, keyed by text, with at most one request in
// flight per key (later callers join it). Failures are never cached and
// leave an older entry as it was. It keeps at most `maxEntries` answers, the
// most recently used (read by key, or loaded): an entry past its freshness
// still shows a thread or catalog opened again at once while it is asked
// for anew, but a long session opens hundreds, and kept them all.
//
// A request fetched ahead (background) that a person then waits for is not
// simply joined: that person's load sends a request of its own, marked as
// one a person waits for, so that the proxy serves it ahead of the queued
// background ones (it shares one upstream request between the two). The
// first answer of the two is the one kept and handed to every caller.
import type { RequestPriority } from '../api';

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
   * the key, else a new request through `fetcher`. A user load while only a
   * background request is in flight adds its own request to that flight.
   */
  load(key: string, force: boolean, fetcher: () => Promise<T>, priority?: RequestPriority): Promise<T>;
  inFlight(key: string): boolean;
  /** Whether an answer is kept for the key; unlike get, it does not count as a use. */
  has(key: string): boolean;
  /** The keys kept, the least recently used first. */
  keys(): IterableIterator<string>;
  readonly size: number;
  clear(): void;
}

/** The requests in flight for one key, settled once for all of their callers. */
interface Flight<T> {
  promise: Promise<T>;
  priority: RequestPriority;
  /** Sends one more request into the flight. */
  add(fetcher: () => Promise<T>): void;
}

export function createRunLongCache<T>(freshMs: number, now: () => number = Date.now, maxEntries = Infinity): RunLongCache<T> {
  // In the order of use, the least recent first.
  const entries = new Map<string, CacheEntry<T>>();
  const pending = new Map<string, Flight<T>>();

  /** Puts the entry last, as the most recent, and lets go of the oldest beyond the bound. */
  const keep = (key: string, entry: CacheEntry<T>) => {
    entries.delete(key);
    entries.set(key, entry);
    for (const oldest of entries.keys()) {
      if (entries.size <= maxEntries) break;
      entries.delete(oldest);
    }
  };
  // Not named `use`: that name is React's, and the hooks rules read it as a hook.
  const touch = (key: string): CacheEntry<T> | undefined => {
    const entry = entries.get(key);
    if (entry !== undefined) keep(key, entry);
    return entry;
  };

  const isFresh = (entry: CacheEntry<T> | undefined): entry is CacheEntry<T> =>
    entry !== undefined && now() - entry.fetchedAt < freshMs;

  return {
    get: touch,
    isFresh,
    load(key, force, fetcher, priority = 'user') {
      const entry = touch(key);
      if (!force && isFresh(entry)) return Promise.resolve(entry.value);
      const running = pending.get(key);
      if (running) {
        if (running.priority === 'background' && priority === 'user') {
          running.priority = 'user';
          running.add(fetcher);
        }
        return running.promise;
      }
      // The first answer settles the flight; a failure only once no request of it is left.
      let settled = false;
      let open = 0;
      let resolve!: (value: T) => void;
      let reject!: (reason: unknown) => void;
      const flight: Flight<T> = {
        promise: new Promise<T>((res, rej) => {
          resolve = res;
          reject = rej;
        }),
        priority,
        add(next) {
          open++;
          Promise.resolve()
            .then(next)
            .then(
              (value) => {
                open--;
                if (settled) return;
                settled = true;
                if (pending.get(key) === flight) pending.delete(key);
                keep(key, { value, fetchedAt: now() });
                resolve(value);
              },
              (error: unknown) => {
                open--;
                if (settled || open > 0) return;
                settled = true;
                if (pending.get(key) === flight) pending.delete(key);
                reject(error);
              },
            );
        },
      };
      pending.set(key, flight);
      flight.add(fetcher);
      return flight.promise;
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
