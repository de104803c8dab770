import { beforeEach, describe, expect, it } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';
import { apiBaseUrl } from '../../core/net/proxyEndpoint';
import { fetchBoardList, fetchCatalogThreads, fetchThreadPosts } from './imageboardApi';

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });

const posts = (from: number, n: number) => Array.from({ length: n }, (_, i) => ({ no: from + i, replies: i }));

beforeEach(() => fakePlatform.reset());

describe('imageboard requests', () => {
  it('unpacks the board list, ignoring other keys', async () => {
    fakePlatform.httpHandler = () => json({ boards: [{ board: 'g', title: 'Technology', ws_board: 1 }], troll_flags: {} });
    expect(await fetchBoardList(false, '8kun')).toEqual([{ board: 'g', title: 'Technology', ws_board: 1 }]);
    expect(fakePlatform.requests[0].url).toBe(`${apiBaseUrl}/boards.json?mode=appstore&source=8kun`);
    expect(fakePlatform.requests[0].method).toBe('GET');
  });

  it('joins the catalog pages in order; an empty page or one without threads adds nothing', async () => {
    fakePlatform.httpHandler = () =>
      json([
        { page: 1, threads: posts(1, 15) },
        { page: 2, threads: [] },
        { page: 3, threads: posts(100, 15) },
        { page: 4 },
        { page: 5, threads: posts(200, 5) },
      ]);
    const threads = await fetchCatalogThreads('g');
    expect(threads).toHaveLength(35);
    expect(threads.map((t) => t.no).slice(13, 17)).toEqual([14, 15, 100, 101]);
    expect(threads[34]).toEqual({ no: 204, replies: 4 });
  });

  it('returns the thread posts in the order sent', async () => {
    fakePlatform.httpHandler = () => json({ posts: [{ no: 9, resto: 0 }, { no: 10, resto: 9 }] });
    expect((await fetchThreadPosts('g', 9)).map((p) => p.no)).toEqual([9, 10]);
  });

  const failures: [string, () => Promise<unknown>, string][] = [
    ['boards', () => fetchBoardList(), 'Failed to fetch boards: 500'],
    ['catalog', () => fetchCatalogThreads('g'), 'Failed to fetch catalog: 500'],
    ['thread', () => fetchThreadPosts('g', 1), 'Failed to fetch thread: 500'],
  ];
  it.each(failures)('a failed %s request carries the status', async (_name, run, message) => {
    fakePlatform.httpHandler = () => new Response('oops', { status: 500 });
    await expect(run()).rejects.toThrow(message);
  });

  it('a missing thread fails with 404', async () => {
    await expect(fetchThreadPosts('g', 404)).rejects.toThrow('Failed to fetch thread: 404');
  });

  it('a body that is not JSON fails with the parse error', async () => {
    fakePlatform.httpHandler = () => new Response('<html>', { status: 200 });
    await expect(fetchThreadPosts('g', 1)).rejects.toThrow(SyntaxError);
  });

  it('an answer of the wrong shape fails instead of showing nothing', async () => {
    fakePlatform.httpHandler = () => json({ error: 'nope' });
    await expect(fetchThreadPosts('g', 1)).rejects.toThrow('Unexpected answer for thread');
    fakePlatform.httpHandler = () => json({ threads: [] });
    await expect(fetchCatalogThreads('g')).rejects.toThrow('Unexpected answer for catalog');
  });

  it('refuses a dot board id or a non-decimal thread number before any request', async () => {
    await expect(fetchThreadPosts('..', 1)).rejects.toThrow(/Invalid board id/);
    await expect(fetchThreadPosts('g', '1/../2')).rejects.toThrow(/Invalid thread number/);
    await expect(fetchCatalogThreads('.', false, 'lainchan')).rejects.toThrow(/Invalid board id/);
    expect(fakePlatform.requests).toHaveLength(0);
  });
});
