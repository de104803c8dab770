// Benchmark of the command channel, in one run of the real host:
//  - 16 MiB and 1 MiB bodies from a loopback server through the page's fetch
//    (the bridge over the shell's HTTP service) into an ArrayBuffer, against
//    curl -o of the same URL, alternating; prints the throughput ratios. The
//    web view's own fetch of the 16 MiB URL is measured after those rounds;
//  - 100 bodies of 50 KB fetched at once through the page's fetch, against
//    libcurl fetching them alone (bench/channel/curl_many.c, one multi handle);
//  - the round trip of a small command (app|version): median and 99th
//    percentile, per call, from groups of 20 calls (the page's timer has 1 ms steps);
//  - with DW_BENCH_LAYERS set: the head and every body read of a 16 MiB fetch
//    over the ipc scheme, and the bulk path's one-message fetch alone against
//    the page's fetch of 16 MiB and 1 MiB.
//
//   xvfb-run -a node bench/channel/run.mjs [--rounds N] [--groups N]
// DW_CURL_MANY names the built curl_many program (bench/channel/run.sh builds it).
// The host comes from DW_TEST_BUILD (default build/test), built with
// -DDW_PROFILE=demo -DDW_AUTOMATION=ON. The server listens on the demo
// profile's proxy port, which the HTTP scope of that build admits.
import { execFile } from 'node:child_process';
import { createServer } from 'node:http';
import { resolve } from 'node:path';
import { benchArg as arg, buildPageBundle, pageCaller, checksum, median, repo } from './page-bundle.mjs';

const rounds = arg('--rounds', 9);
const groups = arg('--groups', 200);
const PER_GROUP = 20;
const SIZE = 16 * 1024 * 1024;

const { resolveConfig } = await import(resolve(repo, 'tools/config/resolve.mjs'));
const { launchApp } = await import(resolve(repo, 'tests/e2e/harness.mjs'));
const cfg = resolveConfig('demo');

// 1. The page-side code, bundled from the bridge's sources.
const bundle = await buildPageBundle(cfg);

// 2. The loopback server: bodies with a length.
const pattern = (size) => {
  const b = Buffer.alloc(size);
  for (let i = 0; i < size; i++) b[i] = (i * 131 + (i >> 9)) & 0xff;
  return b;
};
const SMALL = 50 * 1000;
const MANY = 100;
const bodies = new Map([['/bench/16m', pattern(SIZE)], ['/bench/1m', pattern(1024 * 1024)]]);
for (let i = 0; i < MANY; i++) bodies.set(`/bench/small/${i}`, pattern(SMALL + i));
const host = cfg.hosts.proxy;
const server = createServer((req, res) => {
  const body = bodies.get(req.url);
  if (!body) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, {
    'Content-Type': 'application/octet-stream',
    'Content-Length': body.length,
    'Access-Control-Allow-Origin': cfg.scheme.appOrigin,  // for the web view's own fetch
  });
  res.end(body);
});
server.keepAliveTimeout = 60000;
await new Promise((ok, fail) => server.once('error', fail).listen(host.port, host.host, ok));
const urlOf = (path) => `${host.origin}${path}`;
const url = urlOf('/bench/16m');
const smallUrls = Array.from({ length: MANY }, (_, i) => urlOf(`/bench/small/${i}`));
const smallTotal = smallUrls.reduce((n, _, i) => n + SMALL + i, 0);

// Asynchronous: the server answering curl runs in this process.
function run(program, args) {
  return new Promise((ok, fail) => {
    execFile(program, args, (error, stdout, stderr) => (error ? fail(new Error(`${program} failed: ${stderr || error}`)) : ok(String(stdout))));
  });
}
async function curlMs(target, size) {
  const out = await run('curl', ['-s', '-o', '/dev/null', '-w', '%{time_total} %{size_download}', target]);
  const [seconds, got] = out.trim().split(' ').map(Number);
  if (got !== size) throw new Error(`curl got ${got} bytes of ${target}`);
  return seconds * 1000;
}
async function curlManyMs() {
  const program = process.env.DW_CURL_MANY;
  if (!program) throw new Error('DW_CURL_MANY is not set (bench/channel/run.sh builds curl_many)');
  const [ms, bytes] = (await run(program, smallUrls)).trim().split(' ').map(Number);
  if (bytes !== smallTotal) throw new Error(`curl_many got ${bytes} bytes of ${smallTotal}`);
  return ms;
}

const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
};
const mibps = (ms, size) => size / (1024 * 1024) / (ms / 1000);

// 3. The host, the page code, then the measurements side by side.
const app = await launchApp();
try {
  const { session } = app;
  await session.execute(`${bundle}\nreturn true;`);
  const inPage = pageCaller(session);
  const pageBody = async (fn, path) => {
    const r = await inPage(fn, urlOf(path));
    const body = bodies.get(path);
    if (r.bytes !== body.length || r.sum !== checksum(body)) throw new Error(`${fn} got a wrong body of ${path}: ${JSON.stringify(r)}`);
    return r.ms;
  };
  const pageMany = async () => {
    const r = await inPage('manyBodies', smallUrls);
    if (r.bytes !== smallTotal) throw new Error(`manyBodies got ${r.bytes} bytes of ${smallTotal}`);
    return r.ms;
  };
  console.log(`bulk path in the page: ${await session.execute('return !!window.__DW_BULK__')}`);
  // The page first shows its loading placeholders, animated, while its first
  // requests fail against this server: measure once it has settled, not
  // against its rendering.
  await session.waitFor('return document.getAnimations().length === 0', { timeout: 20000 }).catch(() => console.log('the page still animates'));
  // Warm every path.
  await pageBody('bridgeBody', '/bench/16m');
  await pageBody('webViewBody', '/bench/16m');
  await curlMs(url, SIZE);
  await pageMany();
  await curlManyMs();
  const series = { big: [], bigCurl: [], webView: [], mid: [], midCurl: [], many: [], manyCurl: [] };
  for (let i = 0; i < rounds; i++) {
    series.big.push(await pageBody('bridgeBody', '/bench/16m'));
    series.bigCurl.push(await curlMs(url, SIZE));
    series.mid.push(await pageBody('bridgeBody', '/bench/1m'));
    series.midCurl.push(await curlMs(urlOf('/bench/1m'), 1024 * 1024));
    series.many.push(await pageMany());
    series.manyCurl.push(await curlManyMs());
  }
  // The web view's own fetch goes through the engine's network process and
  // leaves two to three times its body in garbage on the page's heap: in the
  // rounds above, the collection it causes would fall on the next body read
  // through the page's fetch. It is measured on its own, after them.
  for (let i = 0; i < rounds; i++) series.webView.push(await pageBody('webViewBody', '/bench/16m'));
  const ratios = (a, b) => a.map((x, i) => b[i] / x).sort((p, q) => p - q);
  const show = (name, xs, size) => `${name} median ${median(xs).toFixed(1)} ms (${mibps(median(xs), size).toFixed(0)} MiB/s)`;
  const showRatio = (rs) => `median ${median(rs).toFixed(3)} (min ${rs[0].toFixed(3)}, max ${rs[rs.length - 1].toFixed(3)})`;
  console.log(`16 MiB body, ${rounds} rounds: ${show('page fetch', series.big, SIZE)}, ${show('curl', series.bigCurl, SIZE)}, ${show("the web view's own fetch", series.webView, SIZE)}`);
  console.log(`throughput ratio 16 MiB page fetch / curl: ${showRatio(ratios(series.big, series.bigCurl))}; goal >= 0.5`);
  console.log(`throughput ratio 16 MiB page fetch / the web view's own fetch of the same URL: ${showRatio(ratios(series.big, series.webView))}`);
  console.log(`1 MiB body: ${show('page fetch', series.mid, 1024 * 1024)}, ${show('curl', series.midCurl, 1024 * 1024)}`);
  console.log(`throughput ratio 1 MiB page fetch / curl: ${showRatio(ratios(series.mid, series.midCurl))}; goal >= 0.5`);
  console.log(`${MANY} bodies of 50 KB at once: page fetch median ${median(series.many).toFixed(1)} ms, libcurl alone median ${median(series.manyCurl).toFixed(1)} ms`);
  console.log(`time ratio ${MANY} small bodies page fetch / libcurl alone: ${showRatio(ratios(series.manyCurl, series.many))}; goal <= 1.5`);

  if (process.env.DW_BENCH_LAYERS) {
    for (let i = 0; i < 3; i++) {
      const r = await inPage('layers', url);
      console.log(`layers: head ${r.head.toFixed(1)} ms, total ${r.total.toFixed(1)} ms, ${r.reads.length} reads:`,
        r.reads.map(([b, ms]) => `${(b / 1024).toFixed(0)}K/${ms.toFixed(1)}`).join(' '));
    }
    for (const path of ['/bench/16m', '/bench/1m']) {
      for (let i = 0; i < 3; i++) {
        const r = await inPage('bulkLayers', urlOf(path));
        if (r) console.log(`bulk layers ${path}: one bulk message ${r.message.toFixed(1)} ms, the page's fetch read whole ${r.bridge.toFixed(1)} ms`);
      }
    }
  }
  const samples = await inPage('roundTrips', groups, PER_GROUP);
  console.log(
    `small command round trip (app|version, ${groups * PER_GROUP} calls in groups of ${PER_GROUP}): ` +
      `median ${median(samples).toFixed(3)} ms, p99 ${percentile(samples, 99).toFixed(3)} ms per call`,
  );
} finally {
  await app.close();
  server.close();
}

