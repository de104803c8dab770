// The built-in proxy's media relay, in one run of the real host started with
// DW_BUILTIN_PROXY=1 (pacing 0 ms: the proxy's politeness, not its cost):
// a 1 MiB and a 16 MiB file of a loopback engine fixture (Lainchan's host,
// /files/large) read whole by the page's fetch through the relay
// (<proxy origin>/api/img/lainchan/...), against curl -o of the same file
// from the fixture, and the page's fetch of it without the relay; rounds
// alternate. Prints the throughput ratios against curl.
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/channel/relay.mjs [--rounds N]
// The host comes from DW_TEST_BUILD (default build/test), built with
// DW_FIXTURE_BASE_PORT as this run has it.
import { execFile } from 'node:child_process';
import { resolve } from 'node:path';
import { benchArg as arg, buildPageBundle, pageCaller, checksum, median, repo } from './page-bundle.mjs';

const rounds = arg('--rounds', 9);

const { resolveConfig } = await import(resolve(repo, 'tools/config/resolve.mjs'));
const { launchApp, startFixture } = await import(resolve(repo, 'tests/e2e/harness.mjs'));
const cfg = resolveConfig('demo');
const bundle = await buildPageBundle(cfg);

// The fixture's file bodies: byte i is i mod 251.
const pattern = (size) => {
  const b = Buffer.alloc(size);
  for (let i = 0; i < size; i++) b[i] = i % 251;
  return b;
};
const SIZES = [
  ['1 MiB', 1024 * 1024],
  ['16 MiB', 16 * 1024 * 1024],
];
const sums = new Map(SIZES.map(([, size]) => [size, checksum(pattern(size))]));
const fixtureUrl = (size) => `${cfg.hosts.lainchan.origin}/files/large/relay-${size}.bin?size=${size}`;
const relayUrl = (size) => `${cfg.hosts.proxy.origin}/api/img/lainchan/files/large/relay-${size}.bin?size=${size}`;

function curlMs(url, size) {
  return new Promise((ok, fail) => {
    execFile('curl', ['-s', '-o', '/dev/null', '-w', '%{time_total} %{size_download}', url], (error, stdout, stderr) => {
      if (error) return fail(new Error(`curl failed: ${stderr || error}`));
      const [seconds, got] = String(stdout).trim().split(' ').map(Number);
      if (got !== size) return fail(new Error(`curl got ${got} bytes of ${url}`));
      ok(seconds * 1000);
    });
  });
}

const fixture = await startFixture();
const app = await launchApp({ env: { DW_BUILTIN_PROXY: '1', DW_PROXY_PACING_MS: '0' } });
try {
  const { session } = app;
  await session.execute(`${bundle}\nreturn true;`);
  const inPage = pageCaller(session);
  await session.waitFor('return document.getAnimations().length === 0', { timeout: 20000 }).catch(() => console.log('the page still animates'));
  const token = await inPage('proxyToken', cfg.hosts.proxy.origin);
  const pageMs = async (fn, url, size, ...rest) => {
    const r = await inPage(fn, url, ...rest);
    if (r.status !== 200 || r.bytes !== size || r.sum !== sums.get(size)) throw new Error(`${fn} got a wrong body of ${url}: ${JSON.stringify(r)}`);
    return r.ms;
  };
  const relayed = (size) => pageMs('relayedBody', relayUrl(size), size, token);
  const direct = (size) => pageMs('bridgeBody', fixtureUrl(size), size);
  // Warm every path.
  for (const [, size] of SIZES) {
    await relayed(size);
    await direct(size);
    await curlMs(fixtureUrl(size), size);
  }
  const series = Object.fromEntries(SIZES.map(([name]) => [name, { relay: [], direct: [], curl: [] }]));
  for (let i = 0; i < rounds; i++) {
    for (const [name, size] of SIZES) {
      series[name].relay.push(await relayed(size));
      series[name].curl.push(await curlMs(fixtureUrl(size), size));
      series[name].direct.push(await direct(size));
    }
  }
  const ratios = (a, b) => a.map((x, i) => b[i] / x).sort((p, q) => p - q);
  const showRatio = (rs) => `median ${median(rs).toFixed(3)} (min ${rs[0].toFixed(3)}, max ${rs[rs.length - 1].toFixed(3)})`;
  for (const [name, size] of SIZES) {
    const s = series[name];
    const mibps = (ms) => (size / (1024 * 1024) / (median(ms) / 1000)).toFixed(0);
    console.log(
      `${name} relayed by the built-in proxy, ${rounds} rounds: page fetch through the relay median ${median(s.relay).toFixed(1)} ms (${mibps(s.relay)} MiB/s), ` +
        `curl of the fixture median ${median(s.curl).toFixed(1)} ms (${mibps(s.curl)} MiB/s), page fetch of the fixture median ${median(s.direct).toFixed(1)} ms`,
    );
    console.log(`throughput ratio ${name} relay / curl: ${showRatio(ratios(s.relay, s.curl))}`);
    console.log(`throughput ratio ${name} relay / the page's fetch without the relay: ${showRatio(ratios(s.relay, s.direct))}`);
  }
} finally {
  await app.close();
  await fixture.stop();
}
