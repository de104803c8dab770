// Page side of the channel benchmark: the bridge's own fetch and invoke,
// bundled and run inside the real host's page, and the web view's own fetch
// of the same URL for comparison.
import { fetch as bridgeFetch } from '../../ui/core/bridge/http';
import { invoke, invokeBody } from '../../ui/core/bridge/ipc';

interface Timed {
  ms: number;
  bytes: number;
  status: number;
  sum: number;
}

// The same sum as the benchmark's server side computes; outside the timing.
function checksum(body: Uint8Array): number {
  let sum = 0;
  for (let i = 0; i < body.length; i++) sum = (sum + body[i] * ((i % 7) + 1)) % 1000000007;
  return sum;
}

async function timedBody(fetcher: (url: string) => Promise<Response>, url: string): Promise<Timed> {
  const t0 = performance.now();
  const response = await fetcher(url);
  const body = await response.arrayBuffer();
  const ms = performance.now() - t0;
  return { ms, bytes: body.byteLength, status: response.status, sum: checksum(new Uint8Array(body)) };
}

// Every URL at once, as a page of thumbnails asks for them.
async function manyBodies(urls: string[]): Promise<{ ms: number; bytes: number }> {
  const t0 = performance.now();
  const sizes = await Promise.all(urls.map(async (url) => (await (await bridgeFetch(url)).arrayBuffer()).byteLength));
  return { ms: performance.now() - t0, bytes: sizes.reduce((a, b) => a + b, 0) };
}

// The page's timer is coarse (1 ms), so calls are timed in groups: each
// sample is the mean round trip of one group.
async function roundTrips(groups: number, perGroup: number): Promise<number[]> {
  const samples: number[] = [];
  for (let g = 0; g < groups; g++) {
    const t0 = performance.now();
    for (let i = 0; i < perGroup; i++) await invoke('app|version');
    samples.push((performance.now() - t0) / perGroup);
  }
  return samples;
}

// Layer by layer over the ipc scheme: the head, then every body read with its size and time.
async function layers(url: string) {
  const t0 = performance.now();
  const rid = await invoke<number>('http|fetch', { method: 'GET', url, headers: [] });
  await invoke('http|fetch_send', { rid });
  const head = performance.now() - t0;
  const reads: [number, number][] = [];
  for (;;) {
    const t = performance.now();
    const piece = await invokeBody('http|fetch_read_body', { rid });
    reads.push([piece.bytes.byteLength, performance.now() - t]);
    if (piece.last || piece.bytes.byteLength === 0) break;
  }
  return { head, reads, total: performance.now() - t0 };
}

// The same over the bulk path: the one-message fetch alone (request, head and
// the whole body copied into the page), against the page's fetch of the same
// URL read whole (that plus the bridge's Response).
async function bulkLayers(url: string) {
  const api = window.__DW_BULK__;
  if (!api?.fetch) return null;
  const t0 = performance.now();
  const bytes = await new Promise<number>((ok, fail) =>
    api.fetch!(JSON.stringify({ method: 'GET', url, headers: [] }), (error, _head, piece) =>
      error !== null || !piece ? fail(new Error(String(error))) : ok(piece.byteLength),
    ),
  );
  const message = performance.now() - t0;
  const t1 = performance.now();
  const whole = await (await bridgeFetch(url)).arrayBuffer();
  return { message, bridge: performance.now() - t1, bytes: Math.min(bytes, whole.byteLength) };
}

// The built-in proxy's access token, asked for as the page asks for it.
async function proxyToken(origin: string): Promise<string> {
  const r = await bridgeFetch(`${origin}/api/auth/token`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ deviceId: 'channel-bench' }),
  });
  return ((await r.json()) as { token: string }).token;
}

(window as unknown as { __dwChannelBench: unknown }).__dwChannelBench = {
  proxyToken,
  relayedBody: (url: string, token: string) => timedBody((u) => bridgeFetch(u, { headers: { 'X-App-Token': token } }), url),
  bulkLayers,
  bridgeBody: (url: string) => timedBody(bridgeFetch, url),
  webViewBody: (url: string) => timedBody((u) => window.fetch(u), url),
  manyBodies,
  roundTrips,
  layers,
};
