// The demo build's hook for end-to-end tests of the data path: the page's own
// request functions, which go through the native HTTP service to the fixture.
import { platformService } from '../../core/platformService';
import { fetchBoardList, fetchCatalogThreads, fetchThreadPosts, imageboardSources } from '../api';
import { proxiedImageCache } from '../cache';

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
   * Reads the body as a stream until at least `bytes` have come, then aborts
   * the request: the bytes read, their checksum, and what the aborted read
   * ended with (the error's name).
   */
  fetchPart(url: string, bytes: number): Promise<{ bytes: number; sum: number; ended: string }>;
  /**
   * Fetches the URLs one after another and keeps every body until the last
   * has come; then writes over each body's first byte and reads it back, and
   * answers each body's byte count and the checksum it had when it came.
   * The bodies stay held until the next call or releaseKept.
   */
  fetchKept(urls: string[]): Promise<{ bytes: number; sum: number; written: boolean }[]>;
  /** Drops the bodies the last fetchKept holds; answers how many there were. */
  releaseKept(): number;
  /**
   * Shows a relayed image or video the way the views do (the relayed-image
   * cache's object URL in an element) and answers what the element got.
   */
  showRelayed(url: string, kind: 'img' | 'video'): Promise<{ src: string; width: number; height: number }>;
  invoke: typeof platformService.invoke;
  listen: typeof platformService.listen;
}

function checksum(body: Uint8Array, from = 0, sum = 0): number {
  for (let i = 0; i < body.length; i++) sum = (sum + body[i] * (((from + i) % 7) + 1)) % 1000000007;
  return sum;
}

async function fetchBytes(url: string): Promise<{ status: number; bytes: number; sum: number }> {
  const response = await platformService.fetch(url);
  const body = new Uint8Array(await response.arrayBuffer());
  return { status: response.status, bytes: body.length, sum: checksum(body) };
}

async function fetchPart(url: string, bytes: number): Promise<{ bytes: number; sum: number; ended: string }> {
  const abort = new AbortController();
  const response = await platformService.fetch(url, { signal: abort.signal });
  const reader = response.body!.getReader();
  let got = 0;
  let sum = 0;
  while (got < bytes) {
    const { done, value } = await reader.read();
    if (done) return { bytes: got, sum, ended: 'done' };
    sum = checksum(value, got, sum);
    got += value.length;
  }
  abort.abort();
  try {
    await reader.read();
    return { bytes: got, sum, ended: 'read on' };
  } catch (e) {
    return { bytes: got, sum, ended: e instanceof Error ? e.name : String(e) };
  }
}

// The bodies of the last fetchKept, held until the next one: the engine is
// made to collect once no request is on its way, so bodies dropped as the call
// answered could be gone before a test looks at how they were handed over.
let lastKept: Uint8Array[] = [];

async function fetchKept(urls: string[]): Promise<{ bytes: number; sum: number; written: boolean }[]> {
  lastKept = [];
  const bodies: Uint8Array[] = [];
  for (const url of urls) bodies.push(new Uint8Array(await (await platformService.fetch(url)).arrayBuffer()));
  lastKept = bodies;
  return bodies.map((body) => {
    const sum = checksum(body);
    if (body.length === 0) return { bytes: 0, sum, written: true };
    const first = body[0];
    body[0] = first ^ 0xff;
    const written = body[0] === (first ^ 0xff);
    body[0] = first;
    return { bytes: body.length, sum, written };
  });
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
    fetchPart,
    fetchKept,
    releaseKept: () => {
      const count = lastKept.length;
      lastKept = [];
      return count;
    },
    showRelayed,
    invoke: (command, args) => platformService.invoke(command, args),
    listen: (event, handler) => platformService.listen(event, handler),
  };
  (window as Window & { __DW_TEST_DATA__?: DriftwellDataTestHook }).__DW_TEST_DATA__ = hook;
}
