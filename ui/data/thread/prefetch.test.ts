import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';
import { withRetryParam } from '../cache';
import { proxyBaseUrl } from '../../core/net/proxyEndpoint';
import { siteHost } from '../../core/net/siteHosts';
import { settle } from '../testing/httpScript';

async function fresh() {
  vi.resetModules();
  return {
    prefetch: await import('./prefetch'),
    preload: await import('../cache'),
    settings: (await import('../../core/settings/settingsStore')).useSettingsStore,
  };
}

/** Every image element's address, as the page hands it over. */
function watchImageElements() {
  const srcs: string[] = [];
  const descriptor = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src')!;
  vi.spyOn(HTMLImageElement.prototype, 'src', 'set').mockImplementation(function (this: HTMLImageElement, v: string) {
    srcs.push(v);
    descriptor.set!.call(this, v);
    queueMicrotask(() => this.onload?.(new Event('load')));
  });
  return srcs;
}

beforeEach(() => {
  fakePlatform.reset();
  vi.stubGlobal('URL', Object.assign(class extends URL {}, { createObjectURL: () => 'blob:pre/1', revokeObjectURL: () => {} }));
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('withRetryParam', () => {
  const cases: [string | undefined, number, string | undefined][] = [
    ['https://x/a.png', 2, 'https://x/a.png?dw_retry=2'],
    ['https://x/a.png?b=1', 2, 'https://x/a.png?b=1&dw_retry=2'],
    ['https://x/a.png', 0, 'https://x/a.png'],
    ['https://x/a.png', -1, 'https://x/a.png'],
    ['https://x/a.png?dw_retry=1', 2, 'https://x/a.png?dw_retry=2'],
    ['https://x/a.png?dw_retry=1&b=1&dw_retry=3', 2, 'https://x/a.png?b=1&dw_retry=2'],
    ['https://x/a.png?xdw_retry=1', 2, 'https://x/a.png?xdw_retry=1&dw_retry=2'],
    ['https://x/a.png?dw_retry=1', 0, 'https://x/a.png?dw_retry=1'],
    [undefined, 3, undefined],
  ];
  it.each(cases)('%s, %d', (url, n, expected) => {
    expect(withRetryParam(url, n)).toBe(expected);
  });
});

describe('prefetchPostMedia', () => {
  const image = siteHost('fourchanImage').origin;
  const cases: [string, Record<string, unknown>, string[]][] = [
    ['no file', { no: 1 }, []],
    ['a video: thumbnail only', { no: 1, tim: 5, ext: '.webm' }, [`${image}/g/5s.jpg`]],
    ['capital .PNG: both', { no: 1, tim: 5, ext: '.PNG' }, [`${image}/g/5s.jpg`, `${image}/g/5.PNG`]],
    ['no extension: thumbnail only', { no: 1, tim: 5 }, [`${image}/g/5s.jpg`]],
  ];
  it.each(cases)('%s', async (_name, post, expected) => {
    const srcs = watchImageElements();
    const { prefetch } = await fresh();
    prefetch.prefetchPostMedia('g', post as never);
    await settle();
    expect(srcs).toEqual(expected);
  });

  it('loads relay images through the cache and never hands a relay URL to an image element', async () => {
    const srcs = watchImageElements();
    const { prefetch, preload } = await fresh();
    fakePlatform.httpHandler = () => new Response('img');
    const thumb = `https://${siteHost('lainchan').authority}/b/thumb/5.png`;
    prefetch.prefetchPostMedia('b', { no: 1, tim: 5, ext: '.mp4', archive_thumb_url: thumb });
    prefetch.prefetchPostMedia('b', { no: 1, tim: 5, ext: '.mp4', archive_thumb_url: thumb });
    await settle();
    expect(fakePlatform.requests.map((r) => r.url)).toEqual([`${proxyBaseUrl}/img/lainchan/b/thumb/5.png`]);
    expect(srcs).toEqual(['blob:pre/1']);
    expect(preload.isPreloaded('blob:pre/1')).toBe(true);
  });
});

describe('prefetching data', () => {
  it('asks for the thread and the catalog with the settings of the moment', async () => {
    const { prefetch, settings } = await fresh();
    settings.setState({ showNsfw: true, selectedSource: 'kohlchan' });
    prefetch.prefetchThreadData('b', 77);
    prefetch.prefetchBoardCatalog('b');
    await settle();
    expect(fakePlatform.requests.map((r) => r.url.slice(proxyBaseUrl.length))).toEqual([
      '/b/thread/77.json?mode=minimal&source=kohlchan',
      '/catalog?board=b&mode=minimal&source=kohlchan',
    ]);
  });
});

describe('requests asked for ahead carry the background mark', () => {
  const cases: [string, (p: Awaited<ReturnType<typeof fresh>>['prefetch']) => void, string, string | null][] = [
    ['a thread on a hover', (p) => p.prefetchThreadData('g', 7), '/g/thread/7.json', '1'],
    ['a thread on a press', (p) => p.prefetchThreadData('g', 7, 'user'), '/g/thread/7.json', null],
    ['a board card on a hover', (p) => p.prefetchBoardCatalog('g'), '/g/catalog.json', '1'],
  ];
  it.each(cases)('%s', async (_name, start, path, mark) => {
    const { prefetch } = await fresh();
    fakePlatform.httpHandler = () => new Response('{}', { status: 503 });
    start(prefetch);
    await settle();
    expect(fakePlatform.requests.map((r) => [new URL(r.url).pathname.endsWith(path), r.headers.get('X-Driftwell-Background')])).toEqual([
      [true, mark],
    ]);
  });
});
