import { describe, expect, it } from 'vitest';
import { createProxyAwareFetch } from './proxyAwareFetch';
import { proxyBaseUrl, proxyOrigin } from './proxyEndpoint';
import { BROWSER_USER_AGENT } from './siteHeaders';
import { siteHost } from './siteHosts';
import { tokenUseMs } from './proxyToken';

interface Sent {
  url: string;
  method: string;
  headers: Headers;
  body: string | null;
}

/** The shell's HTTP service as a recorder; token answers come from `tokenAnswer`, data answers from `dataAnswer`. */
function harness(
  tokenAnswer: () => Response | Promise<Response> = () => token('t1', 3600),
  dataAnswer: (sent: Sent) => Response | Promise<Response> = () => new Response('ok'),
) {
  let clock = 1_000_000;
  const sent: Sent[] = [];
  const service = async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    sent.push({
      url,
      method: init?.method ?? 'GET',
      headers: new Headers(init?.headers),
      body: typeof init?.body === 'string' ? init.body : null,
    });
    if (url.endsWith('/auth/token')) return tokenAnswer();
    return dataAnswer(sent[sent.length - 1]);
  };
  const fetch = createProxyAwareFetch(service, { now: () => clock, deviceId: () => 'dev-1', platform: () => 'linux' });
  return {
    fetch,
    sent,
    tokenPosts: () => sent.filter((s) => s.url.endsWith('/auth/token')).length,
    dataRequests: () => sent.filter((s) => !s.url.endsWith('/auth/token')),
    advance: (ms: number) => (clock += ms),
  };
}

function token(value: unknown, expiresIn?: unknown, status = 200): Response {
  return new Response(JSON.stringify({ token: value, expiresIn }), { status });
}

const boards = `${proxyBaseUrl}/boards.json?mode=appstore`;

describe('proxy token', () => {
  it('sends one token POST for concurrent callers, and the same token on each request', async () => {
    const h = harness();
    await Promise.all([h.fetch(boards), h.fetch(`${proxyBaseUrl}/g/catalog.json`), h.fetch(`${proxyBaseUrl}/img/8kun/a.png`)]);
    expect(h.tokenPosts()).toBe(1);
    expect(h.dataRequests().map((r) => r.headers.get('x-app-token'))).toEqual(['t1', 't1', 't1']);
    const post = h.sent[0];
    expect(post).toMatchObject({ url: `${proxyBaseUrl}/auth/token`, method: 'POST' });
    expect([...post.headers.keys()]).toEqual(['content-type']);
    expect(post.body).toBe('{"deviceId":"dev-1","platform":"linux","appVersion":"desktop"}');
  });

  const windows: [string, unknown, number][] = [
    ['3600 s gives 3480 s', 3600, 3_480_000],
    ['150 s gives the 60 s minimum', 150, 60_000],
    ['60 s gives 60 s, not 0', 60, 60_000],
    ['30 s gives 60 s', 30, 60_000],
  ];
  it.each(windows)('reuse window: %s', async (_name, expiresIn, useMs) => {
    expect(tokenUseMs(expiresIn)).toBe(useMs);
    const h = harness(() => token('t', expiresIn));
    await h.fetch(boards);
    h.advance(useMs - 1);
    await h.fetch(boards);
    expect(h.tokenPosts()).toBe(1);
    h.advance(1);
    await h.fetch(boards);
    expect(h.tokenPosts()).toBe(2);
  });

  it('a token without a numeric lifetime serves the waiting requests, then is asked for again', async () => {
    const h = harness(() => token('t', '3600'));
    await Promise.all([h.fetch(boards), h.fetch(boards)]);
    expect(h.tokenPosts()).toBe(1);
    expect(h.dataRequests().every((r) => r.headers.get('x-app-token') === 't')).toBe(true);
    await h.fetch(boards);
    expect(h.tokenPosts()).toBe(2);
  });

  it('an empty token is never sent and counts as no token', async () => {
    const h = harness(() => token('', 3600));
    await h.fetch(boards);
    await h.fetch(boards);
    expect(h.tokenPosts()).toBe(2);
    expect(h.dataRequests().map((r) => r.headers.has('x-app-token'))).toEqual([false, false]);
  });

  it('a failed token request fails every waiting request, sends nothing, and the next request asks again', async () => {
    let status = 503;
    const h = harness(() => (status === 200 ? token('t2', 3600) : token('x', 3600, status)));
    const results = await Promise.allSettled([h.fetch(boards), h.fetch(boards)]);
    expect(results.map((r) => r.status === 'rejected' && (r.reason as Error).message)).toEqual([
      'Token request failed: 503',
      'Token request failed: 503',
    ]);
    expect(h.tokenPosts()).toBe(1);
    expect(h.dataRequests()).toHaveLength(0);
    status = 200;
    await h.fetch(boards);
    expect(h.tokenPosts()).toBe(2);
    expect(h.dataRequests()[0].headers.get('x-app-token')).toBe('t2');
  });

  it('a failed renewal keeps nothing stale in use', async () => {
    let answer = () => token('t1', 200);
    const h = harness(() => answer());
    await h.fetch(boards);
    h.advance(80_000);
    answer = () => token('x', 0, 500);
    await expect(h.fetch(boards)).rejects.toThrow('Token request failed: 500');
    expect(h.fetch.tokens.cache.token).toBe('t1');
    await expect(h.fetch(boards)).rejects.toThrow('Token request failed: 500');
    expect(h.tokenPosts()).toBe(3);
  });

  it('a token answer that is not JSON fails with the parse error', async () => {
    const h = harness(() => new Response('<html>'));
    await expect(h.fetch(boards)).rejects.toThrow(SyntaxError);
  });
});

describe('a refused token', () => {
  /** Token answers t1, t2, t3 … in turn; the proxy refuses every token in `refused`. */
  function refusing(refused: Set<string>) {
    let n = 0;
    return harness(
      () => token(`t${++n}`, 3600),
      (r) => (refused.has(r.headers.get('x-app-token') ?? '') ? new Response('no', { status: 401 }) : new Response('ok')),
    );
  }
  const tokensSent = (h: ReturnType<typeof harness>) => h.dataRequests().map((r) => r.headers.get('x-app-token'));

  const relay = `${proxyBaseUrl}/img/8kun/file_store/a.png`;
  it.each([
    ['a catalog', `${proxyBaseUrl}/g/catalog.json`],
    ['a relayed medium', relay],
  ])('%s refused once is asked again with a new token, which stays in use', async (_name, url) => {
    const h = refusing(new Set(['t1']));
    const response = await h.fetch(url);
    expect(response.status).toBe(200);
    expect(tokensSent(h)).toEqual(['t1', 't2']);
    await h.fetch(boards);
    expect(tokensSent(h)).toEqual(['t1', 't2', 't2']);
    expect(h.tokenPosts()).toBe(2);
  });

  it('a second refusal is the answer: no third try, no loop', async () => {
    const h = refusing(new Set(['t1', 't2', 't3']));
    const response = await h.fetch(boards);
    expect(response.status).toBe(401);
    expect(tokensSent(h)).toEqual(['t1', 't2']);
    expect(h.tokenPosts()).toBe(2);
  });

  it('concurrent refusals share one renewal', async () => {
    const h = refusing(new Set(['t1']));
    await h.fetch.tokens.getProxyToken('dev-1');
    const answers = await Promise.all([h.fetch(boards), h.fetch(relay), h.fetch(boards)]);
    expect(answers.map((a) => a.status)).toEqual([200, 200, 200]);
    expect(h.tokenPosts()).toBe(2);
    expect(tokensSent(h)).toEqual(['t1', 't1', 't1', 't2', 't2', 't2']);
  });

  it('a refusal of a token already renewed by another request does not drop the new one', async () => {
    const h = refusing(new Set(['t1']));
    await h.fetch.tokens.getProxyToken('dev-1');
    h.fetch.tokens.dropToken('t1');
    await h.fetch.tokens.getProxyToken('dev-1');
    h.fetch.tokens.dropToken('t1');
    expect(h.fetch.tokens.cache.token).toBe('t2');
  });

  it.each([
    ['a POST', { method: 'POST', body: 'x' }],
    ['a caller-set token', { headers: { 'X-App-Token': 't1' } }],
  ])('%s is not sent again', async (_name, init) => {
    const h = refusing(new Set(['t1']));
    const response = await h.fetch(boards, init as RequestInit);
    expect(response.status).toBe(401);
    expect(h.dataRequests()).toHaveLength(1);
  });

  it('other failures are answered as they are', async () => {
    const h = harness(undefined, () => new Response('', { status: 403 }));
    expect((await h.fetch(boards)).status).toBe(403);
    expect(h.dataRequests()).toHaveLength(1);
    expect(h.tokenPosts()).toBe(1);
  });
});

describe('request headers', () => {
  it('keeps a caller-set token in any letter case', async () => {
    const h = harness();
    await h.fetch(boards, { headers: { 'x-APP-token': 'mine' } });
    expect(h.dataRequests()[0].headers.get('X-App-Token')).toBe('mine');
  });

  const notProxy: [string, string][] = [
    ['a look-alike host that starts with the same text', `${proxyOrigin}.evil.example/api/boards.json`],
    ['another port', `${proxyOrigin}9/api/boards.json`],
    ['user-info in front of another host', `${proxyOrigin.replace('://', '://user@')}@evil.example/api/x`],
    ['the proxy origin outside the API path', `${proxyOrigin}/apix/boards.json`],
    ['the translation endpoint', `${siteHost('translate').origin}/translate_a/single?q=x`],
  ];
  it.each(notProxy)('no token for %s', async (_name, url) => {
    const h = harness();
    await h.fetch(url, { headers: { Accept: 'text/plain' } });
    expect(h.tokenPosts()).toBe(0);
    expect([...h.sent[0].headers]).toEqual([['accept', 'text/plain']]);
  });

  it('takes a URL object and a request object as input', async () => {
    const h = harness();
    await h.fetch(new URL(boards));
    await h.fetch(new Request(boards, { headers: { 'X-Trace': '1' } }));
    expect(h.dataRequests().map((r) => [r.headers.get('x-app-token'), r.headers.get('x-trace')])).toEqual([
      ['t1', null],
      ['t1', '1'],
    ]);
  });

  const sites: [string, string, string, string | null][] = [
    ['8kun media', siteHost('eightkunMedia').origin, `${siteHost('eightkun').origin}/`, BROWSER_USER_AGENT],
    ['lainchan', siteHost('lainchan').origin, `${siteHost('lainchan').origin}/`, BROWSER_USER_AGENT],
    ['endchan (no User-Agent)', siteHost('endchan').origin, `${siteHost('endchan').origin}/`, null],
    ['kohlchan', siteHost('kohlchan').origin, `${siteHost('kohlchan').origin}/`, BROWSER_USER_AGENT],
    ['2chan dat', siteHost('twochanDat').origin, `${siteHost('twochanMay').origin}/`, BROWSER_USER_AGENT],
  ];
  it.each(sites)('site headers for %s', async (_name, origin, referer, userAgent) => {
    const h = harness();
    await h.fetch(`${origin}/b/src/1.png`);
    expect(h.sent[0].headers.get('referer')).toBe(referer);
    expect(h.sent[0].headers.get('user-agent')).toBe(userAgent);
    expect(h.tokenPosts()).toBe(0);
  });

  it('leaves the caller’s own Referer and User-Agent alone', async () => {
    const h = harness();
    await h.fetch(`${siteHost('lainchan').origin}/a.png`, { headers: { referer: 'r', 'USER-AGENT': 'u' } });
    expect(h.sent[0].headers.get('Referer')).toBe('r');
    expect(h.sent[0].headers.get('User-Agent')).toBe('u');
  });
});
