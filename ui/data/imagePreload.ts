// Warming images for the run: relay images into the relayed-image cache,
// and every image once through an off-screen image element so that the web
// view has it decoded when a view shows it.
import { isRelayUrl, resolveProxiedImage } from './proxiedImageCache';

const preloaded = new Set<string>();
const preloading = new Map<string, Promise<void>>();

/** Loads an image in an off-screen element; completes (never fails) when it has loaded or failed. */
export function preloadImage(url: string): Promise<void> {
  if (preloaded.has(url)) return Promise.resolve();
  const running = preloading.get(url);
  if (running) return running;
  if (typeof document === 'undefined') return Promise.resolve();
  const job = new Promise<void>((resolve) => {
    const img = document.createElement('img');
    img.decoding = 'async';
    img.onload = () => {
      preloaded.add(url);
      resolve();
    };
    img.onerror = () => resolve();
    img.src = url;
  }).finally(() => preloading.delete(url));
  preloading.set(url, job);
  return job;
}

/**
 * Warms both caches for an image. A relay URL is never handed to an image
 * element itself (that request would go out without the access token, a
 * second download of the same image): its object URL is preloaded instead.
 */
export function prefetchImage(url: string | null | undefined): void {
  if (!url) return;
  if (!isRelayUrl(url)) {
    void preloadImage(url);
    return;
  }
  void resolveProxiedImage(url).then((objectUrl) => {
    if (objectUrl) void preloadImage(objectUrl);
  });
}

export function isPreloaded(url: string): boolean {
  return preloaded.has(url);
}

/** Records an image another element has loaded, so that views know it is there. */
export function notePreloaded(url: string): void {
  preloaded.add(url);
}

/** Forgets every image loaded so far (for tests that reuse addresses). */
export function forgetPreloaded(): void {
  preloaded.clear();
}
