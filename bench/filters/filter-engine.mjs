// Benchmark: the filter engine with 50 rules of mixed types over the
// fixture's 3,000-post thread, against a baseline that only builds each
// post's filter text (the work no engine can avoid), run side by side.
// Prints posts per millisecond for both (median per round) and the ratio of
// their times in each round (median, min, max): the engine's overhead over
// building the texts.
//
//   node bench/filters/filter-engine.mjs [--rounds N]
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { createBoardData, pageModuleServer, origins, roundsArg, ui } from '../lib/page-modules.mjs';

const rounds = roundsArg(30);
// The rooms linked as the page's build links them.
const server = await pageModuleServer({ faces: true });

/** 50 rules of every type and both actions, half of them drawn from the thread so that some match. */
function mixedRules(posts) {
  const pick = (field, n) => [...new Set(posts.map((p) => p[field]).filter((v) => typeof v === 'string' && v))].slice(0, n);
  const ids = pick('id', 8);
  const trips = pick('trip', 5);
  const countries = pick('country', 4);
  const flags = pick('board_flag', 2);
  const hashes = pick('md5', 6);
  const words = ['linux', 'Thread', 'anime', 'zebra', 'quantum', 'keyboard', 'GPU', 'xyzzy', 'coffee', 'rust', 'vim', 'arch', 'music', 'hello', 'weekend'];
  const expressions = ['^what', '\\bpost(s|ing)?\\b', '\\d{4,}', 'https?://\\S+', '(?:foo|bar)baz', '>>\\d+', '[A-Z]{5}', 'the\\s+end$', '\\p{Script=Han}', 'a.*b.*c'];
  const rules = [];
  const add = (type, pattern, i, extra = {}) =>
    rules.push({ id: `bench-${rules.length}`, enabled: true, type, action: i % 3 === 0 ? 'highlight' : 'hide', pattern, ...extra });
  words.forEach((w, i) => add('keyword', w, i, i % 4 === 0 ? { caseSensitive: true } : {}));
  expressions.forEach((e, i) => add('regex', e, i, i % 3 === 1 ? { caseSensitive: true } : {}));
  // Values from the thread first, then made-up ones that match nothing.
  const padded = (values, n, make) => [...values, ...Array.from({ length: n }, (_, i) => make(i))].slice(0, n);
  padded(ids, 8, (i) => `NoId${i}`).forEach((v, i) => add('userId', v, i));
  padded(trips, 5, (i) => `!nobody${i}`).forEach((v, i) => add('tripcode', v, i));
  padded([...countries, ...flags], 6, (i) => `Z${i}`).forEach((v, i) => add('country', v.toLowerCase(), i));
  padded(hashes, 6, (i) => `nohash${i}==`).forEach((v, i) => add('imageHash', v, i));
  if (rules.length !== 50) throw new Error(`expected 50 rules, made ${rules.length}`);
  return rules;
}

try {
  const { evaluateFilters, filterVerdict, filterText } = await server.ssrLoadModule(resolve(ui, 'data/filters/filterEngine.ts'));
  // The regex engine as the page has it once its chunk has loaded.
  await (await server.ssrLoadModule(resolve(ui, 'data/filters/linearRegexLoader.ts'))).loadLinearRegex();

  const data = createBoardData({ seed: 'driftwell', origins, anchor: 1_700_000_000 });
  const posts = data.thread('4chan', 'g', 100010000);
  const rules = mixedRules(posts);

  let sink = 0;
  const baseline = () => {
    for (const p of posts) sink += filterText(p).length;
  };
  const cases = [
    {
      name: 'evaluateFilters, 50 rules',
      run: () => {
        for (const p of posts) sink += evaluateFilters(p, rules).matches.length;
      },
    },
    {
      name: 'filterVerdict, 50 rules',
      run: () => {
        for (const p of posts) sink += filterVerdict(p, rules).hide ? 1 : 0;
      },
    },
  ];

  const matched = posts.filter((p) => evaluateFilters(p, rules).matches.length > 0).length;
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const perMs = (ms) => (posts.length / ms).toFixed(0);
  console.log(`filter engine: ${posts.length} posts, ${rules.length} rules (${matched} posts matched), ${rounds} rounds, interleaved (median per round)`);
  for (const c of cases) {
    for (let i = 0; i < 5; i++) {
      c.run();
      baseline();
    }
    const ours = [];
    const base = [];
    for (let i = 0; i < rounds; i++) {
      let t = performance.now();
      c.run();
      ours.push(performance.now() - t);
      t = performance.now();
      baseline();
      base.push(performance.now() - t);
    }
    const o = median(ours);
    const b = median(base);
    const ratios = ours.map((t, i) => t / base[i]);
    console.log(
      `${c.name.padEnd(28)} ours ${perMs(o).padStart(6)} posts/ms  filter text only ${perMs(b).padStart(6)} posts/ms  ` +
        `ratio ${median(ratios).toFixed(2)} (min ${Math.min(...ratios).toFixed(2)}, max ${Math.max(...ratios).toFixed(2)})`,
    );
  }
  if (sink === -1) console.log('');
} finally {
  await server.close();
}
