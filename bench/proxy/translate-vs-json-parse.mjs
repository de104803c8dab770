// The engine adapters' translation cost per post (the native bench
// bench/proxy/translate.cpp, a 3,000-post thread in each engine's shape)
// against JSON.parse in Node of the same bytes, the parse the page itself
// does of every answer. The native bench's own baseline (nlohmann's parse)
// is printed beside it: that one is the fairer measure of the adapter's own
// work, since both sides then run in the same process with the same
// allocator, while JSON.parse is what the page would pay to read the bytes
// untranslated. Goal: translation / JSON.parse <= 3.
//   node bench/proxy/translate-vs-json-parse.mjs [test build dir]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const build = resolve(process.argv[2] ?? 'build/test');
execFileSync('cmake', ['--build', build, '--target', 'bench_proxy_translate', '-j4'], { stdio: ['ignore', 'ignore', 'inherit'] });
const dir = mkdtempSync(join(tmpdir(), 'dw-translate-'));
try {
  execFileSync(join(build, 'bench', 'bench_proxy_translate'), ['--emit', dir], { stdio: ['ignore', 'ignore', 'inherit'] });
  const times = JSON.parse(readFileSync(join(dir, 'times.json'), 'utf8'));
  const best = (f, rounds = 15) => {
    let ms = Infinity;
    for (let i = 0; i < rounds; i++) {
      const t0 = performance.now();
      f();
      ms = Math.min(ms, performance.now() - t0);
    }
    return ms;
  };
  console.log('engine     JSON.parse  native parse  translate   per post   translate/JSON.parse  translate/native parse');
  for (const [engine, t] of Object.entries(times)) {
    const text = readFileSync(join(dir, `${engine}.json`), 'utf8');
    let sink = 0;
    const parse = best(() => {
      sink += Object.keys(JSON.parse(text)).length;
    });
    const perPost = (t.translate_ms * 1000) / t.posts;
    console.log(
      `${engine.padEnd(10)} ${parse.toFixed(2).padStart(7)} ms  ${t.parse_ms.toFixed(2).padStart(8)} ms  ${t.translate_ms.toFixed(2).padStart(7)} ms  ` +
        `${perPost.toFixed(2).padStart(5)} us  ${(t.translate_ms / parse).toFixed(2).padStart(12)} (goal <= 3)  ${(t.translate_ms / t.parse_ms).toFixed(2).padStart(10)}${sink ? '' : ' '}`,
    );
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
