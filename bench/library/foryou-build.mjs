// Benchmark: the "For You" feed's build over 18 fixture catalogs, cold (no
// cached catalog: every catalog requested, parsed, scored and ranked) and warm
// (every catalog cached: choice, scores and ranking only), each against
// fetching and parsing the same 18 catalogs alone through the same request
// path, five at a time, run side by side. The cold ratio is what the ranking
// adds to the fetching it cannot avoid; the warm one what a reload costs.
//
//   node bench/library/foryou-build.mjs [--rounds N]
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { createBoardData, origins, pageModuleServer, stubPlatformService, repo, roundsArg, ui } from '../lib/page-modules.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = roundsArg(30);
const stubPath = resolve(here, '../data/platformServiceStub.ts');

const server = await pageModuleServer({ plugins: [stubPlatformService(stubPath)] });

try {
  const load = (p) => server.ssrLoadModule(resolve(ui, p));
  const { answers } = await server.ssrLoadModule(stubPath);
  const { buildForYouFeed, clearForYouCatalogCache } = await load('library/foryou/forYouRanking.ts');
  const { fetchCatalogThreads } = await load('data/api/imageboardApi.ts');
  const { boardList } = await import(resolve(repo, 'tests/fixtures/data/boards.mjs'));

  // The fixture's own 4chan board list and catalogs (the work-safe boards: NSFW off).
  const anchor = 1_700_000_000;
  const data = createBoardData({ seed: 'driftwell', origins, anchor });
  const boards = boardList('4chan');
  for (const b of boards) answers.set(`/api/${b.board}/catalog.json`, new TextEncoder().encode(JSON.stringify(data.catalog('4chan', b.board))));
  const favourites = ['v', 'g', 'a', 'co', 'tv'];
  const watchlist = [{ boardId: 'sci' }, { boardId: 'diy' }];
  const history = ['g', 'g', 'fit', 'ck', 'lit'].map((boardId, i) => ({ boardId, timestamp: anchor * 1000 - i * 3_600_000 }));
  const now = () => anchor * 1000;
  const build = () => buildForYouFeed(boards, favourites, watchlist, history, false, '4chan', false, { now });

  // The boards a cold build requests (read off the stub's answers): the baseline fetches exactly those.
  const chosenBoards = [];
  const answer = answers.get.bind(answers);
  answers.get = (path) => {
    const m = /^\/api\/([^/]+)\/catalog\.json$/.exec(path);
    if (m) chosenBoards.push(m[1]);
    return answer(path);
  };
  clearForYouCatalogCache();
  const first = await build();
  answers.get = answer;
  if (first.scannedBoards !== 18 || first.items.length !== 36 || chosenBoards.length !== 18) {
    throw new Error(`unexpected build: ${first.scannedBoards} boards, ${first.items.length} items, ${chosenBoards.length} requests`);
  }
  const rankedBoards = new Set(first.items.map((i) => i.boardId)).size;

  const fetchAlone = async () => {
    for (let k = 0; k < chosenBoards.length; k += 5) {
      await Promise.all(chosenBoards.slice(k, k + 5).map((b) => fetchCatalogThreads(b, false, '4chan')));
    }
  };
  const cases = [
    { name: 'cold build (18 catalogs fetched)', ours: () => (clearForYouCatalogCache(), build()) },
    { name: 'warm rebuild (18 catalogs cached)', ours: () => build() },
  ];

  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const kib = chosenBoards.reduce((n, b) => n + answers.get(`/api/${b}/catalog.json`).length, 0) / 1024;
  console.log(`For You build, ${rounds} rounds each, interleaved (median per round); 18 catalogs, ${kib.toFixed(0)} KiB, ${rankedBoards} boards in the ranked list`);
  for (const c of cases) {
    for (let i = 0; i < 3; i++) {
      await c.ours();
      await fetchAlone();
    }
    const ours = [];
    const base = [];
    for (let i = 0; i < rounds; i++) {
      let t = performance.now();
      await c.ours();
      ours.push(performance.now() - t);
      t = performance.now();
      await fetchAlone();
      base.push(performance.now() - t);
    }
    const o = median(ours);
    const b = median(base);
    console.log(`${c.name.padEnd(36)} ours ${o.toFixed(2).padStart(8)} ms  fetch+parse alone ${b.toFixed(2).padStart(8)} ms  ratio ${(o / b).toFixed(3)}`);
  }
} finally {
  await server.close();
}
