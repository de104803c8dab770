// Benchmark: what one rule costs over the fixture's 3,000-post thread, a
// keyword rule against each regex rule the guard accepts (the patterns that
// once threw or froze the page among them), and over 3,000 hostile texts of
// 300 characters (runs of "a", "ab" and "a" with a mark). Each rule is judged
// alone (evaluateFilters on every post, with a fresh rule list per round so
// the preparation, the compile included, is counted). Prints the median
// milliseconds per round and the ratio to the keyword rule, and flags a rule
// past the goal: at most 10 times the keyword rule and at most 50 ms.
//
//   node bench/filters/rule-cost.mjs [--rounds N]
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { createBoardData, pageModuleServer, origins, roundsArg, ui } from '../lib/page-modules.mjs';

const rounds = roundsArg(15);
// The rooms linked as the page's build links them.
const server = await pageModuleServer({ faces: true });

const KEYWORD = { type: 'keyword', pattern: 'linux' };
const PATTERNS = [
  'cat',
  '(^)?foo',
  '(?:^)?cat',
  '(?:\\b)+x',
  '($){2}',
  '(?:a|aa){4}a*b',
  '(?:a|b)*a[ab]{999}',
  'a{0,15}a*!',
  '(a+)+$',
  '(a|aa)+b',
  '\\bpost(s|ing)?\\b',
  'https?://\\S+',
  '\\d{4,}',
  'a.*b.*c',
  '[A-Z]{5}',
  '\\p{Script=Han}',
  '(?:a|b|aa)*(?:a|b){20}c',
];

try {
  const { evaluateFilters, compiledPatternCache } = await server.ssrLoadModule(resolve(ui, 'data/filters/filterEngine.ts'));
  await (await server.ssrLoadModule(resolve(ui, 'data/filters/linearRegexLoader.ts'))).loadLinearRegex();

  const data = createBoardData({ seed: 'driftwell', origins, anchor: 1_700_000_000 });
  const thread = data.thread('4chan', 'g', 100010000);
  const hostile = Array.from({ length: 3000 }, (_, i) => ({ no: i + 1, com: ['a'.repeat(300), 'ab'.repeat(150), `${'a'.repeat(299)}!`][i % 3] }));
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

  let sink = 0;
  let seq = 0;
  /** Median ms of judging every post by the rule alone, compiling it anew each round. */
  const cost = (posts, rule) => {
    const times = [];
    for (let r = 0; r < rounds + 2; r++) {
      const rules = [{ id: `cost-${seq++}`, enabled: true, action: 'hide', ...rule }];
      const t = performance.now();
      for (const p of posts) sink += evaluateFilters(p, rules).matches.length;
      if (r >= 2) times.push(performance.now() - t);
      compiledPatternCache.clear();
    }
    return median(times);
  };

  for (const [name, posts] of [['the 3,000-post thread', thread], ['3,000 hostile texts of 300 characters', hostile]]) {
    const keyword = cost(posts, KEYWORD);
    console.log(`${name}: keyword rule "${KEYWORD.pattern}" ${keyword.toFixed(2)} ms (median of ${rounds})`);
    for (const pattern of PATTERNS) {
      const ms = cost(posts, { type: 'regex', pattern });
      const ratio = ms / keyword;
      const flag = ratio > 10 || ms > 50 ? '  PAST THE GOAL' : '';
      console.log(`  ${pattern.padEnd(28)} ${ms.toFixed(2).padStart(8)} ms  ${ratio.toFixed(2).padStart(6)}x${flag}`);
    }
  }
  if (sink === -1) console.log('');
} finally {
  await server.close();
}
