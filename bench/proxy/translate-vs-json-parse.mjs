// The engine adapters' translation cost per post (the native bench
// bench/proxy/translate.cpp, a 3,000-post thread in each engine's shape)
// against JSON.parse in Node of the same bytes, the parse the page itself
// does of every answer. The native bench's own baseline (nlohmann's parse)
// is printed beside it: that one is the fairer measure of the adapter's own
// work, since both sides then run in the same process with the same
// allocator, while JSON.parse is what the page would pay to read the bytes
// untranslated. Goal: translation / JSON.parse <= 3.
//   node bench/proxy/translate-vs-json-parse.mjs [test build dir] [--rounds N]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const build = resolve(process.argv.slice(2).find((a, i, all) => !a.startsWith('--') && all[i - 1] !== '--rounds') ?? 'build/test');
const roundsAt = process.argv.indexOf('--rounds');
const ROUNDS = Number(roundsAt >= 0 ? process.argv[roundsAt + 1] : process.env.DW_BENCH_ROUNDS) || 5;
execFileSync('cmake', ['--build', build, '--target', 'bench_proxy_translate', '-j4'], { stdio: ['ignore', 'ignore', 'inherit'] });
const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const best = (f, rounds = 15) => {
  let ms = Infinity;
  for (let i = 0; i < rounds; i++) {
    const t0 = performance.now();
    f();
    ms = Math.min(ms, performance.now() - t0);
  }
  return ms;
};
// Each round: the native bench (best of its own 15), then JSON.parse of the
// same bytes (best of 15), one right after the other, so that both sides of
// a round meet the same machine; the medians of the rounds are reported.
const rows = {};
for (let round = 0; round < ROUNDS; round++) {
  const dir = mkdtempSync(join(tmpdir(), 'dw-translate-'));
  try {
    execFileSync(join(build, 'bench', 'bench_proxy_translate'), ['--emit', dir], { stdio: ['ignore', 'ignore', 'inherit'] });
    const times = JSON.parse(readFileSync(join(dir, 'times.json'), 'utf8'));
    for (const [engine, t] of Object.entries(times)) {
      const text = readFileSync(join(dir, `${engine}.json`), 'utf8');
      let sink = 0;
      const parse = best(() => {
        sink += Object.keys(JSON.parse(text)).length;
      });
      const row = (rows[engine] ??= { parse: [], native: [], translate: [], ratio: [], posts: t.posts, sink: 0 });
      row.parse.push(parse);
      row.native.push(t.parse_ms);
      row.translate.push(t.translate_ms);
      row.ratio.push(t.translate_ms / parse);
      row.sink += sink;
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
console.log(`rounds: ${ROUNDS} (medians; the last column each round's translate/JSON.parse)`);
console.log('engine     JSON.parse  native parse  translate   per post   translate/JSON.parse  translate/native parse  rounds');
for (const [engine, r] of Object.entries(rows)) {
  const parse = median(r.parse);
  const tr = median(r.translate);
  const perPost = (tr * 1000) / r.posts;
  console.log(
    `${engine.padEnd(10)} ${parse.toFixed(2).padStart(7)} ms  ${median(r.native).toFixed(2).padStart(8)} ms  ${tr.toFixed(2).padStart(7)} ms  ` +
      `${perPost.toFixed(2).padStart(5)} us  ${median(r.ratio).toFixed(2).padStart(12)} (goal <= 3)  ` +
      `${median(r.translate.map((t, i) => t / r.native[i])).toFixed(2).padStart(10)}  ` +
      `[${r.ratio.map((x) => x.toFixed(2)).join(', ')}]${r.sink ? '' : ' '}`,
  );
}
