// What a saved-search scan costs the page: one scan of 20 searches, each
// watching the same 10 boards of the fixture, against fetching and parsing
// those 10 catalogs alone (what the scan does before it matches anything).
// Both report the whole time and the longest block of the page's main thread
// (the widest gap between two turns of a message-channel heartbeat, so a
// long task anywhere in the page shows). Runs the test build of the host under
// Xvfb (xvfb-run -a node bench/library/saved-search-scan.mjs).
import { launchApp, makeHome, runInPage, startFixture } from '../../tests/e2e/harness.mjs';

const ROUNDS = Number(process.env.DW_BENCH_ROUNDS || 7);
const BOARDS = ['a', 'c', 'w', 'm', 'cgl', 'jp', 'f', 'n', 'vt', 'v'];
// Ordinary patterns of the kind users save: alternations, word edges, a class.
const WORDS = ['linux', 'rust', 'thread', 'help', 'general', 'anime', 'music', 'game', 'photo', 'draw',
  'book', 'film', 'code', 'science', 'travel', 'food', 'car', 'sport', 'news', 'art'];
const PATTERNS = WORDS.map((w, i) => (i % 3 === 0 ? `\\b${w}s?\\b` : i % 3 === 1 ? `${w}|${WORDS[(i + 7) % 20]}` : `(?:^|\\s)${w}[a-z]*\\s+\\w+`));

const inPage = (session, body) => runInPage(session, ['__DW_TEST_LIBRARY__.stores', '__DW_TEST_DATA__'], body);

// Runs work() with a heartbeat beside it; answers { ms, longestBlockMs }.
const MEASURED = `async (work) => {
  const channel = new MessageChannel();
  let last = performance.now();
  let longest = 0;
  let running = true;
  channel.port1.onmessage = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (running) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
  const t0 = performance.now();
  const value = await work();
  const ms = performance.now() - t0;
  running = false;
  longest = Math.max(longest, performance.now() - last);
  channel.port1.close();
  return { ms, longestBlockMs: longest, value };
}`;

const fetchOnly = (boards) => `async (stores, data) => (${MEASURED})(async () => {
  const answers = await Promise.allSettled(${JSON.stringify(boards)}.map((b) => data.fetchCatalogThreads(b, false, '4chan')));
  return answers.filter((a) => a.status === 'fulfilled').reduce((n, a) => n + a.value.length, 0);
})`;

// Fresh searches every round (new ids), so nothing is skipped as already reported.
const scan = (boards, patterns) => `async (stores) => {
  const watcher = stores.filterWatcher;
  for (const p of watcher.getState().patterns) watcher.getState().removePattern(p.id);
  watcher.getState().clearMatches();
  for (const p of ${JSON.stringify(patterns)}) watcher.getState().addPattern(p, ${JSON.stringify(boards)});
  if (watcher.getState().patterns.length !== ${patterns.length}) throw new Error('searches not added');
  while (watcher.getState().scanning) await new Promise((r) => setTimeout(r, 20));
  const before = watcher.getState().lastScanAt;
  const result = await (${MEASURED})(async () => {
    await watcher.getState().scanAll();
    return watcher.getState().matches.length;
  });
  if (watcher.getState().lastScanAt === before) throw new Error('the scan did not run');
  // None left enabled, so the app's own scan timer stays out of the next round.
  for (const p of watcher.getState().patterns) watcher.getState().removePattern(p.id);
  return result;
}`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const fixture = await startFixture();
const app = await launchApp({ home: makeHome('dw-bench-watcher-') });
try {
  const { session } = app;
  await session.waitFor('return !!window.__DW_TEST_LIBRARY__ && !!window.__DW_TEST_DATA__');
  const base = { ms: [], block: [] };
  const full = { ms: [], block: [] };
  let posts = 0;
  let matches = 0;
  // One round of each to warm up, then alternating rounds.
  await inPage(session, fetchOnly(BOARDS));
  await inPage(session, scan(BOARDS, PATTERNS));
  for (let i = 0; i < ROUNDS; i++) {
    const b = await inPage(session, fetchOnly(BOARDS));
    base.ms.push(b.ms);
    base.block.push(b.longestBlockMs);
    posts = b.value;
    const s = await inPage(session, scan(BOARDS, PATTERNS));
    full.ms.push(s.ms);
    full.block.push(s.longestBlockMs);
    matches = s.value;
  }
  const f = (x) => x.toFixed(1);
  console.log(`${BOARDS.length} catalogs (${posts} opening posts), ${PATTERNS.length} searches on every board, ${matches} matches kept; medians of ${ROUNDS}`);
  console.log(`fetch and parse only: ${f(median(base.ms))} ms, longest main-thread block ${f(median(base.block))} ms`);
  console.log(`scan:                 ${f(median(full.ms))} ms, longest main-thread block ${f(median(full.block))} ms`);
  console.log(`ratio total ${(median(full.ms) / median(base.ms)).toFixed(2)}, longest block ${(median(full.block) / median(base.block)).toFixed(2)}`);
} finally {
  await app.close();
  await fixture.stop();
}
