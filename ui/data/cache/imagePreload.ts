// Warming images for the run: relay images into the relayed-image cache,
// and every image once through an off-screen image element so that the web
// view has its bytes when a view shows it; the media viewer's neighbours are
// decoded too, so that a step to one draws it at once.
import { mediaReferrerPolicy } from '../api';
import { isRelayUrl, resolveProxiedImage } from './proxiedImageCache';

const preloaded = new Set<string>();
const preloading = new Map<string, Promise<void>>();

// The images decoded last. The engine keeps a decoded picture for a while after it was decoded or drawn,
// not for the whole run: only the few most recent count as decoded.
const DECODED_KEPT = 8;
const decoded: string[] = [];
const decoding = new Map<string, Promise<void>>();

/**
 * Loads an image in an off-screen element, then runs `loaded` on it; one job
 * per image in `jobs`. Completes (never fails) when that is done or the load
 * has failed.
 */
function offscreenLoad(url: string, jobs: Map<string, Promise<void>>, loaded: (img: HTMLImageElement) => Promise<void> | void): Promise<void> {
  const running = jobs.get(url);
  if (running) return running;
  if (typeof document === 'undefined') return Promise.resolve();
  const job = new Promise<void>((resolve) => {
    const img = document.createElement('img');
    img.decoding = 'async';
    const policy = mediaReferrerPolicy(url);
    if (policy) img.setAttribute('referrerpolicy', policy);
    img.onload = () => {
      preloaded.add(url);
      Promise.resolve(loaded(img)).then(
        () => resolve(),
        () => resolve(),
      );
    };
    img.onerror = () => resolve();
    img.src = url;
  }).finally(() => jobs.delete(url));
  jobs.set(url, job);
  return job;
}

/**
 * Hands `load` the image's address, or for a relay URL its object URL: a relay
 * URL is never handed to an image element itself (that request would go out
 * without the access token, a second download of the same image).
 */
function warm(url: string | null | undefined, load: (url: string) => Promise<void>): void {
  if (!url) return;
  if (!isRelayUrl(url)) {
    void load(url);
    return;
  }
  void resolveProxiedImage(url).then((objectUrl) => {
    if (objectUrl) void load(objectUrl);
  });
}

/** Loads an image in an off-screen element; completes (never fails) when it has loaded or failed. */
export function preloadImage(url: string): Promise<void> {
  if (preloaded.has(url)) return Promise.resolve();
  return offscreenLoad(url, preloading, () => {});
}

/** Warms both caches for an image. */
export function prefetchImage(url: string | null | undefined): void {
  warm(url, preloadImage);
}

/** Loads and decodes an image in an off-screen element; completes (never fails) when it is decoded or has failed. */
export function decodeImage(url: string): Promise<void> {
  if (isDecoded(url)) return Promise.resolve();
  return offscreenLoad(url, decoding, (img) => {
    if (typeof img.decode === 'function') return img.decode().then(() => noteDecoded(url));
  });
}

/** Warms both caches for an image, as prefetchImage does, and has it decoded. */
export function prefetchDecodedImage(url: string | null | undefined): void {
  warm(url, decodeImage);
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
