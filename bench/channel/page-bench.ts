// Page side of the channel benchmark: the bridge's own fetch and invoke,
// bundled and run inside the real host's page, and the web view's own fetch
// of the same URL for comparison.
import { fetch as bridgeFetch } from '../../ui/shell/bridge/http';
import { invoke } from '../../ui/shell/bridge/ipc';

interface Timed {
  ms: number;
  bytes: number;
  status: number;
  last: number;
}

async function timedBody(fetcher: (url: string) => Promise<Response>, url: string): Promise<Timed> {
  const t0 = performance.now();
  const response = await fetcher(url);
  const body = await response.arrayBuffer();
  const ms = performance.now() - t0;
  return { ms, bytes: body.byteLength, status: response.status, last: new Uint8Array(body)[body.byteLength - 1] };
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

(window as unknown as { __dwChannelBench: unknown }).__dwChannelBench = {
  bridgeBody: (url: string) => timedBody(bridgeFetch, url),
  webViewBody: (url: string) => timedBody((u) => window.fetch(u), url),
  roundTrips,
};
