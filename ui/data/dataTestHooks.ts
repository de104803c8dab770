// The demo build's hook for end-to-end tests of the data path: the page's own
// request functions, which go through the native HTTP service to the fixture.
import { platformService } from '../shell/platformService';
import { fetchBoardList, fetchCatalogThreads, fetchThreadPosts } from './imageboardApi';
import { imageboardSources } from './imageboardSources';
import { proxiedImageCache } from './proxiedImageCache';

export interface DriftwellDataTestHook {
  sources: string[];
  fetchBoardList: typeof fetchBoardList;
  fetchCatalogThreads: typeof fetchCatalogThreads;
  fetchThreadPosts: typeof fetchThreadPosts;
  /** The page's fetch over the native HTTP service: status, byte count and a checksum of the body. */
  fetchBytes(url: string): Promise<{ status: number; bytes: number; sum: number }>;
  /** The same for every URL at once. */
  fetchMany(urls: string[]): Promise<{ status: number; bytes: number; sum: number }[]>;
  /**
   * Shows a relayed image or video the way the views do (the relayed-image
   * cache's object URL in an element) and answers what the element got.
   */
  showRelayed(url: string, kind: 'img' | 'video'): Promise<{ src: string; width: number; height: number }>;
  invoke: typeof platformService.invoke;
  listen: typeof platformService.listen;
}

async function fetchBytes(url: string): Promise<{ status: number; bytes: number; sum: number }> {
  const response = await platformService.fetch(url);
  const body = new Uint8Array(await response.arrayBuffer());
  let sum = 0;
  for (let i = 0; i < body.length; i++) sum = (sum + body[i] * ((i % 7) + 1)) % 1000000007;
  return { status: response.status, bytes: body.length, sum };
}

async function showRelayed(url: string, kind: 'img' | 'video'): Promise<{ src: string; width: number; height: number }> {
  const lease = await proxiedImageCache.acquire(url);
  const element = document.createElement(kind);
  element.className = 'dw-relayed-probe';
  document.body.append(element);
  await new Promise<void>((resolve, reject) => {
    element.addEventListener(kind === 'img' ? 'load' : 'loadeddata', () => resolve(), { once: true });
    element.addEventListener('error', () => reject(new Error(`the ${kind} did not load from ${lease.src}`)), { once: true });
    element.src = lease.src;
  });
  const shown =
    element instanceof HTMLImageElement
      ? { width: element.naturalWidth, height: element.naturalHeight }
      : { width: (element as HTMLVideoElement).videoWidth, height: (element as HTMLVideoElement).videoHeight };
  return { src: element.src, ...shown };
}

if (__DW_TEST_HOOKS__ && typeof window !== 'undefined') {
  const hook: DriftwellDataTestHook = {
    sources: imageboardSources.map((s) => s.id),
    fetchBoardList,
    fetchCatalogThreads,
    fetchThreadPosts,
    fetchBytes,
    fetchMany: (urls) => Promise.all(urls.map(fetchBytes)),
    showRelayed,
    invoke: (command, args) => platformService.invoke(command, args),
    listen: (event, handler) => platformService.listen(event, handler),
  };
  (window as Window & { __DW_TEST_DATA__?: DriftwellDataTestHook }).__DW_TEST_DATA__ = hook;
}
