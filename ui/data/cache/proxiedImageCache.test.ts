import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';
import { createProxiedImageCache, isRelayUrl, resolveProxiedImage } from './proxiedImageCache';
import { proxyBaseUrl, proxyOrigin } from '../../core/net/proxyEndpoint';

const relay = (name: string) => `${proxyBaseUrl}/img/8kun/${name}`;

function harness(options: { maxEntries?: number; maxBytes?: number } = {}) {
  const fetched: string[] = [];
  const revoked: string[] = [];
  let status = 200;
  let made = 0;
  const cache = createProxiedImageCache({
    ...options,
    fetch: async (url) => {
      fetched.push(url);
      await Promise.resolve();
      return new Response(status === 200 ? 'x'.repeat(10) : null, { status });
    },
    createObjectURL: () => `blob:test/${++made}`,
    revokeObjectURL: (u) => revoked.push(u),
  });
  return { cache, fetched, revoked, fail: (s: number) => (status = s) };
}

describe('isRelayUrl', () => {
  const cases: [string | null, boolean][] = [
    [relay('a.png'), true],
    [`${proxyBaseUrl}/boards.json`, false],
    [`${proxyOrigin}9/api/img/8kun/a.png`, false],
    ['https://i.4cdn.org/g/1s.jpg', false],
    [null, false],
    ['', false],
  ];
  it.each(cases)('%s -> %s', (url, expected) => {
    expect(isRelayUrl(url)).toBe(expected);
  });
});

describe('relayed-image cache', () => {
  it('makes one request per URL for concurrent and later callers', async () => {
    const { cache, fetched } = harness();
    const [a, b] = await Promise.all([cache.load(relay('a')), cache.acquire(relay('a'))]);
    expect(b.src).toBe(a);
    expect(await cache.load(relay('a'))).toBe(a);
    expect(fetched).toEqual([relay('a')]);
  });

  it('caches no failure: the next caller asks again', async () => {
    const { cache, fetched, fail } = harness();
    fail(403);
    await expect(cache.load(relay('a'))).rejects.toThrow('HTTP 403');
    fail(200);
    await expect(cache.load(relay('a'))).resolves.toMatch(/^blob:/);
    expect(fetched).toHaveLength(2);
  });

  it('evicts the least recently used image, revoking its object URL, and never one on screen', async () => {
    const { cache, revoked } = harness({ maxEntries: 2 });
    const onScreen = await cache.acquire(relay('a'));
    const b = await cache.load(relay('b'));
    await cache.load(relay('c'));
    expect(revoked).toEqual([b]);
    expect(cache.get(relay('a'))).toBe(onScreen.src);
    expect(cache.size).toBe(2);

    onScreen.release();
    onScreen.release();
    cache.get(relay('c'));
    await cache.load(relay('d'));
    expect(revoked).toEqual([b, onScreen.src]);
    expect(cache.size).toBe(2);
  });

  it('bounds the bytes held as well', async () => {
    const { cache } = harness({ maxBytes: 25 });
    for (const name of ['a', 'b', 'c', 'd']) await cache.load(relay(name));
    expect(cache.size).toBe(2);
    expect(cache.bytes).toBe(20);
  });

  it('keeps a freshly loaded image for its waiting callers even when every other one is held', async () => {
    const { cache, revoked } = harness({ maxEntries: 1 });
    const held = await cache.acquire(relay('a'));
    const [x, y] = await Promise.all([cache.acquire(relay('b')), cache.acquire(relay('b'))]);
    expect(x.src).toBe(y.src);
    expect(revoked).toEqual([]);
    held.release();
    expect(revoked).toEqual([held.src]);
    x.release();
    expect(revoked).toEqual([held.src]);
  });
});

describe('resolveProxiedImage', () => {
  beforeEach(() => fakePlatform.reset());

  it('passes other URLs through and gives none for a failed relay load', async () => {
    expect(await resolveProxiedImage(undefined)).toBeNull();
    expect(await resolveProxiedImage('https://i.4cdn.org/g/1.jpg')).toBe('https://i.4cdn.org/g/1.jpg');
    fakePlatform.httpHandler = () => new Response(null, { status: 500 });
    expect(await resolveProxiedImage(relay('z.png'))).toBeNull();
  });

  it('loads relay URLs through platformService.fetch into object URLs', async () => {
    const create = vi.fn(() => 'blob:page/1');
    vi.stubGlobal('URL', Object.assign(class extends URL {}, { createObjectURL: create, revokeObjectURL: vi.fn() }));
    try {
      fakePlatform.httpHandler = () => new Response(new Uint8Array([1, 2, 3]));
      expect(await resolveProxiedImage(relay('y.png'))).toBe('blob:page/1');
      expect(fakePlatform.requests.map((r) => r.url)).toEqual([relay('y.png')]);
      expect(create).toHaveBeenCalledTimes(1);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
