// Benchmark of the command channel, in one run of the real host:
//  - a 16 MiB body from a loopback server through the page's fetch (the
//    bridge over the shell's HTTP service) into an ArrayBuffer, against curl
//    fetching the same URL, alternating; prints the throughput ratio. The web
//    view's own fetch of the same URL runs beside them: the most any path
//    through the web view's loader can reach;
//  - the round trip of a small command (app|version): median and 99th
//    percentile, per call, from groups of 20 calls (the page's timer has 1 ms steps).
//
//   xvfb-run -a node bench/channel/run.mjs [--rounds N] [--calls N]
// The host comes from DW_TEST_BUILD (default build/test), built with
// -DDW_PROFILE=demo -DDW_AUTOMATION=ON. The server listens on the demo
// profile's proxy port, which the HTTP scope of that build admits.
import { execFile } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '..', '..');
const ui = resolve(repo, 'ui');
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const rounds = arg('--rounds', 9);
const groups = arg('--groups', 200);
const PER_GROUP = 20;
const SIZE = 16 * 1024 * 1024;

const { resolveConfig } = await import(resolve(repo, 'tools/config/resolve.mjs'));
const { launchApp } = await import(resolve(repo, 'tests/e2e/harness.mjs'));
const cfg = resolveConfig('demo');

// 1. The page-side code, bundled from the bridge's sources.
const vitePath = createRequire(resolve(ui, 'package.json')).resolve('vite');
const { build } = await import(pathToFileURL(vitePath).href);
const out = mkdtempSync(join(tmpdir(), 'dw-channel-bench-'));
await build({
  configFile: false,
  root: ui,
  logLevel: 'error',
  define: {
    __DW_CONFIG__: JSON.stringify({
      profile: cfg.profile,
      identity: cfg.identity,
      hosts: Object.fromEntries(Object.entries(cfg.hosts).map(([k, v]) => [k, v.origin])),
      translateEndpoint: cfg.translateEndpoint,
      appOrigin: cfg.scheme.appOrigin,
      ipcOrigin: cfg.scheme.ipcOrigin,
    }),
  },
  build: {
    outDir: out,
    emptyOutDir: true,
    minify: false,
    lib: { entry: resolve(here, 'page-bench.ts'), formats: ['iife'], name: 'dwChannelBench', fileName: () => 'bench.js' },
  },
});
const bundle = readFileSync(join(out, 'bench.js'), 'utf8');
if (process.env.DW_BENCH_KEEP) writeFileSync(process.env.DW_BENCH_KEEP, bundle);
rmSync(out, { recursive: true, force: true });

// 2. The loopback server: one 16 MiB body with a length.
const body = Buffer.alloc(SIZE);
for (let i = 0; i < SIZE; i++) body[i] = (i * 131 + (i >> 9)) & 0xff;
const host = cfg.hosts.proxy;
const server = createServer((req, res) => {
  if (req.url !== '/bench/16m') {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, {
    'Content-Type': 'application/octet-stream',
    'Content-Length': SIZE,
    'Access-Control-Allow-Origin': cfg.scheme.appOrigin,  // for the web view's own fetch
  });
  res.end(body);
});
await new Promise((ok, fail) => server.once('error', fail).listen(host.port, host.host, ok));
const url = `${host.origin}/bench/16m`;

// Asynchronous: the server answering curl runs in this process.
function curlMs() {
  return new Promise((ok, fail) => {
    execFile('curl', ['-s', '-o', '/dev/null', '-w', '%{time_total} %{size_download}', url], (error, stdout, stderr) => {
      const [seconds, size] = String(stdout).trim().split(' ').map(Number);
      if (error || size !== SIZE) fail(new Error(`curl failed: ${stderr || stdout || error}`));
      else ok(seconds * 1000);
    });
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
};
const mibps = (ms) => SIZE / (1024 * 1024) / (ms / 1000);

// 3. The host, the page code, then the measurements side by side.
const app = await launchApp();
try {
  const { session } = app;
  await session.execute(`${bundle}\nreturn true;`);
  const inPage = async (fn, ...args) => {
    const r = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__dwChannelBench.${fn}(...Array.from(arguments).slice(0, -1)).then(done, (e) => done({ error: String(e) }));`,
      ...args,
    );
    if (r && r.error) throw new Error(`${fn} failed in the page: ${r.error}`);
    return r;
  };
  const pageBody = async (fn) => {
    const r = await inPage(fn, url);
    if (r.bytes !== SIZE || r.last !== body[SIZE - 1]) throw new Error(`${fn} got a wrong body: ${JSON.stringify(r)}`);
    return r.ms;
  };
  await pageBody('bridgeBody');  // warm every path
  await pageBody('webViewBody');
  await curlMs();
  const bridge = [];
  const webView = [];
  const curl = [];
  for (let i = 0; i < rounds; i++) {
    bridge.push(await pageBody('bridgeBody'));
    curl.push(await curlMs());
    webView.push(await pageBody('webViewBody'));
  }
  const ratios = (a, b) => a.map((x, i) => b[i] / x).sort((p, q) => p - q);
  const show = (name, xs) => `${name} median ${median(xs).toFixed(1)} ms (${mibps(median(xs)).toFixed(0)} MiB/s)`;
  const showRatio = (rs) => `median ${median(rs).toFixed(3)} (min ${rs[0].toFixed(3)}, max ${rs[rs.length - 1].toFixed(3)})`;
  console.log(`16 MiB body, ${rounds} rounds: ${show('page fetch', bridge)}, ${show('curl', curl)}, ${show("the web view's own fetch", webView)}`);
  console.log(`throughput ratio page fetch / curl: ${showRatio(ratios(bridge, curl))}; goal >= 0.5`);
  console.log(`throughput ratio page fetch / the web view's own fetch of the same URL: ${showRatio(ratios(bridge, webView))}`);

  const samples = await inPage('roundTrips', groups, PER_GROUP);
  console.log(
    `small command round trip (app|version, ${groups * PER_GROUP} calls in groups of ${PER_GROUP}): ` +
      `median ${median(samples).toFixed(3)} ms, p99 ${percentile(samples, 99).toFixed(3)} ms per call`,
  );
} finally {
  await app.close();
  server.close();
}
