// @vitest-environment node
// The data layer against the loopback fixture server: the real proxy
// protocol (token, board lists, catalogs, threads, relay) through a loopback
// fetch standing in for the shell's HTTP service.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';
import { fixtureAvailable, fixtureServerPath, loopbackFetch, startFixtureServer, type RunningFixture } from './fixtureServer';

if (!fixtureAvailable) console.warn(`skipping the fixture integration tests: ${fixtureServerPath} does not exist yet`);

type Modules = {
  api: typeof import('../api/imageboardApi');
  boards: typeof import('../thread/boardStore');
  threads: typeof import('../thread/threadStore');
  config: typeof import('../api/apiConfig');
  images: typeof import('../cache/proxiedImageCache');
  fetch: typeof import('../../core/net/proxyAwareFetch');
  retry: typeof import('../cache/imageRetry');
};

describe.skipIf(!fixtureAvailable)('data layer against the fixture server', () => {
  let fixture: RunningFixture;
  let m: Modules;
  const originalFetch = fakePlatform.fetch;

  const control = (path: string, body?: unknown) => fixture.control(path, body);
  const count = async (path: string) => (await control(`counts?service=proxy&path=${encodeURIComponent(path)}`)).count as number;

  beforeAll(async () => {
    fixture = await startFixtureServer();
    vi.resetModules();
    vi.doMock('../../core/buildConfig', async (importOriginal) => {
      const real = await importOriginal<typeof import('../../core/buildConfig')>();
      return { ...real, buildConfig: { ...real.buildConfig, hosts: fixture.origins } };
    });
    m = {
      api: await import('../api/imageboardApi'),
      boards: await import('../thread/boardStore'),
      threads: await import('../thread/threadStore'),
      config: await import('../api/apiConfig'),
      images: await import('../cache/proxiedImageCache'),
      fetch: await import('../../core/net/proxyAwareFetch'),
      retry: await import('../cache/imageRetry'),
    };
    fakePlatform.fetch = m.fetch.createProxyAwareFetch(loopbackFetch);
  }, 30_000);

  afterAll(async () => {
    fakePlatform.fetch = originalFetch;
    vi.doUnmock('../../core/buildConfig');
    await fixture?.stop();
  });

  beforeEach(async () => {
    await control('reset', {});
  });

  it('concurrent first requests share one token POST, and the proxy accepts the token', async () => {
    const [fourchan, lain, eightkun] = await Promise.all([
      m.api.fetchBoardList(false),
      m.api.fetchBoardList(true, 'lainchan'),
      m.api.fetchBoardList(true, '8kun'),
    ]);
    expect(await count('/api/auth/token')).toBe(1);
    expect(fourchan.map((b) => b.board)).toContain('g');
    expect(fourchan.map((b) => b.board)).not.toContain('b');
    expect(lain.length).toBeGreaterThan(0);
    expect(eightkun.length).toBeGreaterThan(0);
  });

  it('loads a 150-thread catalog into the store once within 45 s', async () => {
    const store = m.boards.useBoardStore;
    await store.getState().fetchCatalog('g', false, '4chan');
    await store.getState().fetchCatalog('g', false, '4chan');
    const { threads, error, lastLoadedBoardKey } = store.getState();
    expect(error).toBeNull();
    expect(lastLoadedBoardKey).toBe('4chan:appstore:g');
    expect(threads).toHaveLength(150);
    expect(threads.every((t) => t.boardId === 'g' && t.recentReplies.length === 0)).toBe(true);
    expect(await count('/api/g/catalog.json')).toBe(1);
  });

  it('encodes non-ASCII board ids in the catalog query and the thread path', async () => {
    const threads = await m.api.fetchCatalogThreads('λ', true, 'lainchan');
    expect(threads.length).toBeGreaterThan(0);
    const posts = await m.api.fetchThreadPosts('λ', threads[0].no, true, 'lainchan');
    expect(posts[0].no).toBe(threads[0].no);
  });

  it('refuses NSFW boards in appstore mode', async () => {
    await expect(m.api.fetchCatalogThreads('b', false, '4chan')).rejects.toThrow('Failed to fetch catalog: 403');
  });

  it.each(['8kun', 'lainchan', 'endchan', 'kohlchan', '2chan'])(
    'every media address of a %s catalog becomes a relay URL the relay serves',
    async (source) => {
      const boards = await m.api.fetchBoardList(true, source);
      const withMedia = (await Promise.all(boards.map((b) => m.api.fetchCatalogThreads(b.board, true, source))))
        .flat()
        .filter((t) => t.tim);
      expect(withMedia.length).toBeGreaterThan(0);
      for (const op of withMedia) {
        expect(m.images.isRelayUrl(m.config.apiConfig.thumbnailUrl('x', op.tim!, op.archive_thumb_url))).toBe(true);
        expect(m.images.isRelayUrl(m.config.apiConfig.fullMediaUrl('x', op.tim!, op.ext ?? '', op.archive_file_url))).toBe(true);
      }
      const sample = m.config.apiConfig.thumbnailUrl('x', withMedia[0].tim!, withMedia[0].archive_thumb_url);
      await expect(m.images.loadProxiedImage(sample)).resolves.toMatch(/^blob:/);
    },
  );

  it('reads the 3,000-post thread with its reply maps, once within 30 s', async () => {
    const store = m.threads.useThreadStore;
    await store.getState().fetchThread('g', 100010000, false, '4chan');
    await store.getState().fetchThread('g', 100010000, false, '4chan');
    const { posts, replyMap, quoteMap, error } = store.getState();
    expect(error).toBeNull();
    expect(posts).toHaveLength(3000);
    expect(posts[0].no).toBe(100010000);
    expect(replyMap.size).toBeGreaterThan(0);
    for (const [from, quoted] of quoteMap) for (const q of quoted) expect(replyMap.get(q)).toContain(from);
    expect(await count('/api/g/thread/100010000.json')).toBe(1);
  });

  it('a failed token request fails the request with its status; the next one gets a new token', async () => {
    await control('fault', { path: '/api/auth/token', status: 503, times: 1 });
    const fresh = m.fetch.createProxyAwareFetch(loopbackFetch);
    await expect(fresh(m.config.apiConfig.apiBaseUrl + '/boards.json?mode=appstore')).rejects.toThrow('Token request failed: 503');
    const answer = await fresh(m.config.apiConfig.apiBaseUrl + '/boards.json?mode=appstore');
    expect(answer.status).toBe(200);
    expect(await count('/api/auth/token')).toBe(2);
  });

  it('relays the media of another source once per URL', async () => {
    const threads = await m.api.fetchCatalogThreads((await m.api.fetchBoardList(false, '8kun'))[0].board, false, '8kun');
    const op = threads.find((t) => t.tim && t.archive_thumb_url)!;
    // A retry counter makes a key no earlier test has loaded.
    const url = m.retry.withRetryParam(m.config.apiConfig.thumbnailUrl('x', op.tim!, op.archive_thumb_url), 101);
    expect(m.images.isRelayUrl(url)).toBe(true);
    const [a, b] = await Promise.all([m.images.loadProxiedImage(url), m.images.loadProxiedImage(url)]);
    expect(a).toBe(b);
    expect(await m.images.loadProxiedImage(url)).toBe(a);
    expect(await count('/api/img/*')).toBe(1);
    const bytes = await (await fetch(a)).arrayBuffer();
    expect(bytes.byteLength).toBeGreaterThan(0);
  });

  it('a relayed image that fails is asked for again by the next caller', async () => {
    await control('fault', { path: '/api/img/*', status: 502, times: 1 });
    const threads = await m.api.fetchCatalogThreads((await m.api.fetchBoardList(false, 'kohlchan'))[0].board, false, 'kohlchan');
    const op = threads.find((t) => t.tim && t.archive_thumb_url)!;
    const url = m.retry.withRetryParam(m.config.apiConfig.thumbnailUrl('x', op.tim!, op.archive_thumb_url), 102);
    await expect(m.images.loadProxiedImage(url)).rejects.toThrow('HTTP 502');
    await expect(m.images.loadProxiedImage(url)).resolves.toMatch(/^blob:/);
    expect(await count('/api/img/*')).toBe(2);
  });
});
