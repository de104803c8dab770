// Images and videos of the proxy's media relay, fetched with the access token
// through the page's fetch (their bytes come over the bulk path where the
// page has it) and kept as blob: object URLs: an image or a video element
// shows them from there (a custom-scheme URL cannot be a video's source in
// this web view). The cache is bounded (least recently used first out, its
// object URL revoked); images on screen hold a lease and are never evicted.
// One load per URL at a time; failures are not cached.
import { platformService } from '../../core/platformService';
import { isProxyUrl, proxyBaseUrl } from '../../core/net/proxyEndpoint';

export const MAX_CACHED_IMAGES = 400;
export const MAX_CACHED_BYTES = 192 * 1024 * 1024;

const relayPrefix = `${proxyBaseUrl}/img/`;

/** A relay URL: under "<proxyBaseUrl>/img/" and, once parsed, on the proxy's origin. */
export function isRelayUrl(url: string | null | undefined): url is string {
  return !!url && url.startsWith(relayPrefix) && isProxyUrl(url);
}

/** A hold on a cached image: it stays (and its object URL stays valid) until released. */
export interface ImageLease {
  src: string;
  release(): void;
}

export interface ProxiedImageCacheOptions {
  fetch?: (url: string) => Promise<Response>;
  createObjectURL?: (blob: Blob) => string;
  revokeObjectURL?: (url: string) => void;
  maxEntries?: number;
  maxBytes?: number;
}

interface Entry {
  objectUrl: string;
  blob: Blob;
  bytes: number;
  leases: number;
}

interface Pending {
  promise: Promise<string>;
  /** Leases asked for while loading; taken the moment the image is stored. */
  waiters: number;
}

export interface ProxiedImageCache {
  /** The cached object URL, if any (counts as a use). */
  get(url: string): string | undefined;
  load(url: string): Promise<string>;
  /** Loads (or finds) the image and holds it until the lease is released. */
  acquire(url: string): Promise<ImageLease>;
  /** A lease on an image already cached, or null. */
  acquireCached(url: string): ImageLease | null;
  /** The bytes behind one of the cache's object URLs, while it holds them. */
  blobOf(objectUrl: string): Blob | undefined;
  readonly size: number;
  readonly bytes: number;
  clear(): void;
}

export function createProxiedImageCache(options: ProxiedImageCacheOptions = {}): ProxiedImageCache {
  const fetchImage = options.fetch ?? ((url: string) => platformService.fetch(url));
  const createObjectURL = options.createObjectURL ?? ((blob: Blob) => URL.createObjectURL(blob));
  const revokeObjectURL = options.revokeObjectURL ?? ((url: string) => URL.revokeObjectURL(url));
  const maxEntries = options.maxEntries ?? MAX_CACHED_IMAGES;
  const maxBytes = options.maxBytes ?? MAX_CACHED_BYTES;

  // Map order is use order: the first entry is the least recently used.
  const entries = new Map<string, Entry>();
  const pending = new Map<string, Pending>();
  let totalBytes = 0;

  function touch(url: string, entry: Entry): void {
    entries.delete(url);
    entries.set(url, entry);
  }

  function evict(): void {
    if (entries.size <= maxEntries && totalBytes <= maxBytes) return;
    for (const [url, entry] of entries) {
      if (entries.size <= maxEntries && totalBytes <= maxBytes) return;
      if (entry.leases > 0) continue;
      entries.delete(url);
      totalBytes -= entry.bytes;
      revokeObjectURL(entry.objectUrl);
    }
  }

  function lease(url: string, entry: Entry): ImageLease {
    let held = true;
    return {
      src: entry.objectUrl,
      release() {
        if (!held) return;
        held = false;
        entry.leases -= 1;
        if (entries.get(url) === entry) evict();
      },
    };
  }

  function startLoad(url: string): Pending {
    const running = pending.get(url);
    if (running) return running;
    const job: Pending = { promise: Promise.resolve(''), waiters: 0 };
    job.promise = Promise.resolve()
      .then(() => fetchImage(url))
      .then(async (response) => {
        if (!response.ok) throw new Error(`HTTP ${response.status}`);
        const blob = await response.blob();
        const entry: Entry = { objectUrl: createObjectURL(blob), blob, bytes: blob.size, leases: job.waiters + 1 };
        entries.set(url, entry);
        totalBytes += entry.bytes;
        evict();
        // The extra hold kept the new image out of its own eviction.
        entry.leases -= 1;
        return entry.objectUrl;
      })
      .finally(() => {
        if (pending.get(url) === job) pending.delete(url);
      });
    pending.set(url, job);
    return job;
  }

  return {
    get(url) {
      const entry = entries.get(url);
      if (!entry) return undefined;
      touch(url, entry);
      return entry.objectUrl;
    },
    load(url) {
      const entry = entries.get(url);
      if (entry) {
        touch(url, entry);
        return Promise.resolve(entry.objectUrl);
      }
      return startLoad(url).promise;
    },
    acquireCached(url) {
      const entry = entries.get(url);
      if (!entry) return null;
      touch(url, entry);
      entry.leases += 1;
      return lease(url, entry);
    },
    blobOf(objectUrl) {
      for (const entry of entries.values()) if (entry.objectUrl === objectUrl) return entry.blob;
      return undefined;
    },
    acquire(url) {
      const cached = this.acquireCached(url);
      if (cached) return Promise.resolve(cached);
      const job = startLoad(url);
      job.waiters += 1;
      return job.promise.then(() => {
        const entry = entries.get(url);
        if (!entry) throw new Error('image left the cache');
        return lease(url, entry);
      });
    },
    get size() {
      return entries.size;
    },
    get bytes() {
      return totalBytes;
    },
    clear() {
      for (const entry of entries.values()) revokeObjectURL(entry.objectUrl);
      entries.clear();
      pending.clear();
      totalBytes = 0;
    },
  };
}

/** The page's one relayed-image cache. */
export const proxiedImageCache = createProxiedImageCache();

/** A relay image as an object URL, fetched once and kept while the cache has room. */
export function loadProxiedImage(url: string): Promise<string> {
  return proxiedImageCache.load(url);
}

/** A URL an image element can show: relay URLs as object URLs (none when the load fails), others as they are. */
export async function resolveProxiedImage(url: string | null | undefined): Promise<string | null> {
  if (!url) return null;
  if (!isRelayUrl(url)) return url;
  try {
    return await loadProxiedImage(url);
  } catch {
    return null;
  }
}
