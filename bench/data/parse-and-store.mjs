// Benchmark: the page's processing of a 150-thread catalog and a 3,000-post
// thread (request path, JSON parsing, unpacking, the catalog and thread
// caches, the stores and the reply maps), against a plain JSON.parse of the
// same bytes, run side by side. Prints the time per post and the ratio. The
// thread runs twice: refreshed while shown (the answer compared with the
// posts on screen), and opened anew with nothing cached (its reply maps built
// from scratch; the time runs until they are in).
//
//   node bench/data/parse-and-store.mjs [--rounds N]
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { createBoardData, origins, pageModuleServer, stubPlatformService, roundsArg, ui } from '../lib/page-modules.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = roundsArg(40);
const stubPath = resolve(here, 'platformServiceStub.ts');

const server = await pageModuleServer({ plugins: [stubPlatformService(stubPath)] });

try {
  const load = (p) => server.ssrLoadModule(resolve(ui, p));
  const { answers } = await server.ssrLoadModule(stubPath);
  const { useBoardStore } = await load('data/thread/boardStore.ts');
  const { useThreadStore } = await load('data/thread/threadStore.ts');
  const { threadCache } = await load('data/cache/threadCache.ts');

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
    {
      name: 'thread, opened anew + reply maps',
      bytes: threadBytes,
      posts: () => useThreadStore.getState().posts.length,
      ours: async () => {
        threadCache.clear();
        useThreadStore.setState({ boardId: null, threadNo: null, lastLoadedThreadKey: null, posts: [] });
        await useThreadStore.getState().fetchThread('g', 100010000);
        const { posts, replyMap } = useThreadStore.getState();
        if (posts.length > 1 && replyMap.size === 0) throw new Error('the reply maps are not built');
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
    const perRound = ours.map((x, i) => x / base[i]);
    const us = (ms) => ((ms * 1000) / posts).toFixed(2);
    console.log(
      `${c.name.padEnd(34)} ${(c.bytes.length / 1024).toFixed(0).padStart(6)} KiB  ` +
        `ours ${us(o).padStart(7)} µs/post  JSON.parse ${us(b).padStart(7)} µs/post  ratio ${(o / b).toFixed(2)}` +
        `  (per round ${Math.min(...perRound).toFixed(2)}–${Math.max(...perRound).toFixed(2)})`,
    );
  }
} finally {
  await server.close();
}
