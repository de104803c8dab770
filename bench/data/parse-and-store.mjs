// Benchmark: the page's processing of a 150-thread catalog and a 3,000-post
// thread (request path, JSON parsing, unpacking, the catalog and thread
// caches, the stores and the reply maps), against a plain JSON.parse of the
// same bytes, run side by side. Prints the time per post and the ratio.
//
//   node bench/data/parse-and-store.mjs [--rounds N]
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '..', '..');
const ui = resolve(repo, 'ui');
const rounds = Number(process.argv[process.argv.indexOf('--rounds') + 1]) || 40;

// vite is the page's own dependency, so it is resolved from ui/.
const vitePath = createRequire(resolve(ui, 'package.json')).resolve('vite');
const { createServer } = await import(pathToFileURL(vitePath).href);
const { resolveConfig } = await import(resolve(repo, 'tools/config/resolve.mjs'));
const { createBoardData } = await import(resolve(repo, 'tests/fixtures/data/threads.mjs'));

const cfg = resolveConfig('demo');
const origins = Object.fromEntries(Object.entries(cfg.hosts).map(([k, v]) => [k, v.origin]));
const stubPath = resolve(here, 'platformServiceStub.ts');

const server = await createServer({
  configFile: false,
  root: ui,
  logLevel: 'error',
  server: { middlewareMode: true, hmr: false, ws: false },
  appType: 'custom',
  optimizeDeps: { noDiscovery: true, include: [] },
  define: {
    __DW_CONFIG__: JSON.stringify({
      profile: cfg.profile,
      identity: cfg.identity,
      hosts: origins,
      translateEndpoint: cfg.translateEndpoint,
      appOrigin: cfg.scheme.appOrigin,
      ipcOrigin: cfg.scheme.ipcOrigin,
    }),
  },
  plugins: [
    {
      name: 'bench-platform-service',
      enforce: 'pre',
      resolveId(source) {
        return /(^|\/)shell\/platformService$/.test(source) ? stubPath : null;
      },
    },
  ],
});

try {
  const load = (p) => server.ssrLoadModule(resolve(ui, p));
  const { answers } = await server.ssrLoadModule(stubPath);
  const { useBoardStore } = await load('data/boardStore.ts');
  const { useThreadStore } = await load('data/threadStore.ts');

  // The fixture's own synthetic data: its /g/ catalog and its 3,000-post thread.
  const data = createBoardData({ seed: 'driftwell', origins, anchor: 1_700_000_000 });
  const catalogBytes = new TextEncoder().encode(JSON.stringify(data.catalog('4chan', 'g')));
  const threadBytes = new TextEncoder().encode(JSON.stringify({ posts: data.thread('4chan', 'g', 100010000) }));
  answers.set('/api/g/catalog.json', catalogBytes);
  answers.set('/api/g/thread/100010000.json', threadBytes);

  const decoder = new TextDecoder();
  const plainParse = (bytes) => JSON.parse(decoder.decode(bytes));

  const cases = [
    {
      name: 'catalog, 150 threads',
      bytes: catalogBytes,
      posts: () => useBoardStore.getState().threads.length,
      ours: () => useBoardStore.getState().fetchCatalog('g', false, '4chan', true),
    },
    {
      name: 'thread, 3,000 posts + reply maps',
      bytes: threadBytes,
      posts: () => useThreadStore.getState().posts.length,
      ours: async () => {
        if (useThreadStore.getState().threadNo === null) await useThreadStore.getState().fetchThread('g', 100010000);
        else await useThreadStore.getState().refreshThread();
      },
    },
  ];

  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log(`parse and store, ${rounds} rounds each, interleaved (median per round)`);
  for (const c of cases) {
    for (let i = 0; i < 5; i++) {
      await c.ours();
      plainParse(c.bytes);
    }
    const posts = c.posts();
    if (!posts) throw new Error(`${c.name}: nothing stored (${useBoardStore.getState().error ?? useThreadStore.getState().error})`);
    const ours = [];
    const base = [];
    for (let i = 0; i < rounds; i++) {
      let t = performance.now();
      await c.ours();
      ours.push(performance.now() - t);
      t = performance.now();
      plainParse(c.bytes);
      base.push(performance.now() - t);
    }
    const o = median(ours);
    const b = median(base);
    const us = (ms) => ((ms * 1000) / posts).toFixed(2);
    console.log(
      `${c.name.padEnd(34)} ${(c.bytes.length / 1024).toFixed(0).padStart(6)} KiB  ` +
        `ours ${us(o).padStart(7)} µs/post  JSON.parse ${us(b).padStart(7)} µs/post  ratio ${(o / b).toFixed(2)}`,
    );
  }
} finally {
  await server.close();
}
