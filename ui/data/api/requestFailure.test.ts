import { beforeEach, describe, expect, it } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';
import { siteHost } from '../../core/net/siteHosts';
import { fetchBoardList, fetchCatalogOf, fetchCatalogPagesOf, fetchThreadOf } from './imageboardApi';
import { catalogRef, threadRef } from './threadRef';

beforeEach(() => fakePlatform.reset());

const failing = (status: number, kind: string | null, body: string) => () =>
  new Response(body, { status, headers: kind === null ? {} : { 'X-Driftwell-Failure': kind, 'Content-Type': 'application/json' } });
const said = (error: unknown) => JSON.stringify({ error });

const kohlchanHost = new URL(siteHost('kohlchan').origin).hostname;

describe('the message of a failed request', () => {
  const cases: [name: string, status: number, kind: string | null, body: string, source: string, what: 'catalog' | 'thread', message: string][] = [
    // No failure header: the body is not read, the status line stands alone as it always did.
    ['no header, a JSON sentence in the body', 503, null, said('Kohlchan answered with a browser check.'), 'kohlchan', 'catalog', 'Failed to fetch catalog: 503'],
    ['no header, a thread', 404, null, 'not found', '4chan', 'thread', 'Failed to fetch thread: 404'],
    // The proxy's sentence first, the status line second.
    ['a challenge, stated', 503, 'challenge', said('Kohlchan answered with a browser check that Driftwell cannot pass.'), 'kohlchan', 'catalog',
      'Kohlchan answered with a browser check that Driftwell cannot pass.\nFailed to fetch catalog: 503'],
    ['gone, stated', 404, 'gone', said('4chan no longer has this thread.'), '4chan', 'thread', '4chan no longer has this thread.\nFailed to fetch thread: 404'],
    ['unreachable, stated', 502, 'unreachable', said('Driftwell could not reach Endchan at 127.0.0.1:9.'), 'endchan', 'thread',
      'Driftwell could not reach Endchan at 127.0.0.1:9.\nFailed to fetch thread: 502'],
    ['another kind, stated', 502, 'malformed', said('Lainchan sent an answer Driftwell could not read.'), 'lainchan', 'catalog',
      'Lainchan sent an answer Driftwell could not read.\nFailed to fetch catalog: 502'],
    // The header without a usable sentence: the page's own sentence for the kind.
    ['a challenge, no body', 403, 'challenge', '', 'endchan', 'catalog', 'Endchan answered with a browser check that Driftwell cannot pass.\nFailed to fetch catalog: 403'],
    ['gone, a body that is not JSON', 404, 'gone', '<html>', 'lainchan', 'thread', 'This thread is no longer on Lainchan.\nFailed to fetch thread: 404'],
    ['gone, a catalog', 404, 'Gone', '{}', '8kun', 'catalog', 'This board is no longer on 8kun.\nFailed to fetch catalog: 404'],
    ['unreachable, an error that is no text', 502, 'unreachable', said(42), 'kohlchan', 'catalog',
      `Driftwell could not reach Kohlchan at ${kohlchanHost}.\nFailed to fetch catalog: 502`],
    ['unreachable, a source without one host', 504, 'unreachable', said('  '), '2chan', 'thread', 'Driftwell could not reach 2chan/Futaba.\nFailed to fetch thread: 504'],
    ['an unknown kind, no sentence', 500, 'teapot', '{"error":null}', '4chan', 'thread', 'Failed to fetch thread: 500'],
    // The sentence is one bounded line whatever the body holds.
    ['line breaks and controls in the sentence', 502, 'upstream', said('Endchan\nanswered\u0000 with\u2028status 500.'), 'endchan', 'thread',
      'Endchan answered with status 500.\nFailed to fetch thread: 502'],
    ['a sentence past the bound', 502, 'upstream', said('x'.repeat(1000)), 'endchan', 'thread', `${'x'.repeat(299)}\u2026\nFailed to fetch thread: 502`],
    ['a body past the bound', 502, 'challenge', said('y'.repeat(9000)), 'kohlchan', 'thread',
      'Kohlchan answered with a browser check that Driftwell cannot pass.\nFailed to fetch thread: 502'],
  ];

  it.each(cases)('%s', async (_name, status, kind, body, source, what, message) => {
    fakePlatform.httpHandler = failing(status, kind, body);
    const run = what === 'catalog' ? () => fetchCatalogOf(catalogRef('a', true, source)) : () => fetchThreadOf(threadRef('a', 1, true, source));
    await expect(run()).rejects.toThrow(new Error(message));
  });

  it('the paged catalog and the board list read the header too', async () => {
    fakePlatform.httpHandler = failing(503, 'challenge', said('Kohlchan answered with a browser check that Driftwell cannot pass.'));
    await expect(fetchCatalogPagesOf(catalogRef('a', true, 'kohlchan', 'background'))).rejects.toThrow(
      new Error('Kohlchan answered with a browser check that Driftwell cannot pass.\nFailed to fetch catalog: 503'),
    );
    await expect(fetchBoardList(true, 'kohlchan')).rejects.toThrow(
      new Error('Kohlchan answered with a browser check that Driftwell cannot pass.\nFailed to fetch boards: 503'),
    );
  });
});

describe('the background mark', () => {
  it.each([
    ['user', null],
    ['background', '1'],
  ] as const)('a %s request: %s', async (priority, mark) => {
    fakePlatform.httpHandler = () => new Response('{"posts":[]}');
    await fetchThreadOf(threadRef('g', 1, false, '4chan', priority));
    await fetchCatalogOf(catalogRef('g', false, '4chan', priority)).catch(() => {});
    await fetchCatalogPagesOf(catalogRef('g', false, '4chan', priority)).catch(() => {});
    expect(fakePlatform.requests.map((r) => r.headers.get('X-Driftwell-Background'))).toEqual([mark, mark, mark]);
  });
});
