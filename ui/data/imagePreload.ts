// Warming images for the run: relay images into the relayed-image cache,
// and every image once through an off-screen image element so that the web
// view has its bytes when a view shows it; the media viewer's neighbours are
// decoded too, so that a step to one draws it at once.
import { isRelayUrl, resolveProxiedImage } from './proxiedImageCache';

const preloaded = new Set<string>();
const preloading = new Map<string, Promise<void>>();

// The images decoded last. The engine keeps a decoded picture for a while after it was decoded or drawn,
// not for the whole run: only the few most recent count as decoded.
const DECODED_KEPT = 8;
const decoded: string[] = [];
const decoding = new Map<string, Promise<void>>();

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

/** Loads and decodes an image in an off-screen element; completes (never fails) when it is decoded or has failed. */
export function decodeImage(url: string): Promise<void> {
  if (isDecoded(url)) return Promise.resolve();
  const running = decoding.get(url);
  if (running) return running;
  if (typeof document === 'undefined') return Promise.resolve();
  const job = new Promise<void>((resolve) => {
    const img = document.createElement('img');
    img.decoding = 'async';
    img.onload = () => {
      preloaded.add(url);
      if (typeof img.decode !== 'function') return resolve();
      img.decode().then(
        () => {
          noteDecoded(url);
          resolve();
        },
        () => resolve(),
      );
    };
    img.onerror = () => resolve();
    img.src = url;
  }).finally(() => decoding.delete(url));
  decoding.set(url, job);
  return job;
}

/** Warms both caches for an image, as prefetchImage does, and has it decoded. */
export function prefetchDecodedImage(url: string | null | undefined): void {
  if (!url) return;
  if (!isRelayUrl(url)) {
    void decodeImage(url);
    return;
  }
  void resolveProxiedImage(url).then((objectUrl) => {
    if (objectUrl) void decodeImage(objectUrl);
  });
}

/** Decoded a moment ago (one of the last few): drawing it costs no decode. */
export function isDecoded(url: string): boolean {
  return decoded.includes(url);
}

/** Records an image another element has decoded. */
export function noteDecoded(url: string): void {
  preloaded.add(url);
  const at = decoded.indexOf(url);
  if (at >= 0) decoded.splice(at, 1);
  decoded.push(url);
  if (decoded.length > DECODED_KEPT) decoded.shift();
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
  decoded.length = 0;
  decoding.clear();
}
