// Benchmark: opening the reply tree of the fixture's 3,000-post thread's
// opening post (hundreds of direct replies), in jsdom: the cards mounted and
// the time from the click to the committed tree, against mounting the same
// number of plain comment rows (a div with the comment's text each), run
// side by side. The ratio is what a card costs over a plain row.
//
//   node bench/reader/reply-tree.mjs [--rounds N]
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';
import { createBoardData, origins, pageModuleServer, roundsArg, ui } from '../lib/page-modules.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = roundsArg(15);
const stubPath = resolve(here, 'platformServiceStub.ts');

// A document for React to draw into, before React is loaded.
const requireUi = createRequire(resolve(ui, 'package.json'));
const { JSDOM } = await import(pathToFileURL(requireUi.resolve('jsdom')).href);
const dom = new JSDOM('<!doctype html><html><body></body></html>', { pretendToBeVisual: true, url: 'http://localhost/' });
for (const key of ['window', 'document', 'navigator', 'HTMLElement', 'Node', 'Element', 'getComputedStyle', 'requestAnimationFrame', 'cancelAnimationFrame', 'localStorage', 'MutationObserver', 'Event', 'CustomEvent', 'MouseEvent']) {
  Object.defineProperty(globalThis, key, { configurable: true, value: dom.window[key] });
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const server = await pageModuleServer({
  plugins: [
    {
      name: 'bench-platform-service',
      enforce: 'pre',
      resolveId(source, importer) {
        // "../../core/platformService" from the views and data, "../platformService" from inside core.
        return /(^|\/)platformService$/.test(source) && importer?.startsWith(ui) ? stubPath : null;
      },
    },
  ],
});

try {
  const load = (p) => server.ssrLoadModule(resolve(ui, p));
  const React = await import(pathToFileURL(requireUi.resolve('react')).href);
  const { createRoot } = await import(pathToFileURL(requireUi.resolve('react-dom/client')).href);
  const { PostCard } = await load('reader/post/PostCard.tsx');
  const { buildReplyMaps } = await load('data/thread/replyMaps.ts');
  const { htmlToText } = await load('data/thread/textUtils.ts');

  const data = createBoardData({ seed: 'driftwell', origins, anchor: 1_700_000_000 });
  const posts = data.thread('4chan', 'g', 100010000);
  const { replyMap } = buildReplyMaps(posts);
  const op = posts[0];
  const h = React.createElement;
  const act = React.act;

  async function openTree() {
    const container = document.createElement('div');
    document.body.appendChild(container);
    const root = createRoot(container);
    await act(async () => root.render(h(PostCard, { post: op, boardId: 'g', isOp: true, replyCount: replyMap.get(op.no)?.length ?? 0, replyMap, posts })));
    const pill = container.querySelector('button[aria-expanded="false"]');
    const t = performance.now();
    await act(async () => pill.dispatchEvent(new dom.window.MouseEvent('click', { bubbles: true })));
    const ms = performance.now() - t;
    const cards = container.querySelectorAll('article').length - 1;
    await act(async () => root.unmount());
    container.remove();
    return { ms, cards };
  }

  async function plainRows(n) {
    const byNo = new Map(posts.map((p) => [p.no, p]));
    const rows = (replyMap.get(op.no) ?? []).slice(0, n).map((no) => byNo.get(no));
    const container = document.createElement('div');
    document.body.appendChild(container);
    const root = createRoot(container);
    const t = performance.now();
    await act(async () => root.render(h('div', null, rows.map((p) => h('div', { key: p.no, id: `p${p.no}` }, htmlToText(p.com))))));
    const ms = performance.now() - t;
    await act(async () => root.unmount());
    container.remove();
    return ms;
  }

  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const first = await openTree();
  await plainRows(first.cards);
  const ours = [];
  const base = [];
  for (let i = 0; i < rounds; i++) {
    ours.push((await openTree()).ms);
    base.push(await plainRows(first.cards));
  }
  const direct = replyMap.get(op.no)?.length ?? 0;
  const o = median(ours);
  const b = median(base);
  console.log(`reply tree of the opening post: ${direct} direct replies, ${first.cards} cards mounted, ${rounds} rounds, interleaved (median), jsdom`);
  console.log(`open the tree ${o.toFixed(1).padStart(8)} ms   ${first.cards} plain rows ${b.toFixed(1).padStart(8)} ms   ratio ${(o / b).toFixed(2)}`);
} finally {
  await server.close();
  dom.window.close();
}
