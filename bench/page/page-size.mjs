// The embedded page's size as the host stores it: the product build of the
// page, every file compressed as tools/embed-assets does (Brotli, quality 11,
// 22-bit window). Prints each file, the total and the main chunk (the script
// index.html loads), against the size goal; with --save FILE it writes the
// figures, with --against FILE it prints a saved run beside this one.
//
//   node bench/page/page-size.mjs [--save before.json] [--against before.json]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { constants, brotliCompressSync } from 'node:zlib';

const GOAL_TOTAL = 199_562;
const repo = resolve(import.meta.dirname, '..', '..');
const arg = (name) => (process.argv.includes(name) ? process.argv[process.argv.indexOf(name) + 1] : null);

const out = mkdtempSync(join(tmpdir(), 'dw-page-size-'));
try {
  execFileSync('npx', ['vite', 'build', '--logLevel', 'error'], {
    cwd: join(repo, 'ui'),
    env: { ...process.env, DW_PROFILE: 'product', DW_UI_OUT: out },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const files = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else files.push(path);
    }
  };
  walk(out);
  const brotli = (bytes) =>
    brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_LGWIN]: 22, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }).length;
  const html = readFileSync(join(out, 'index.html'), 'utf8');
  const main = /<script[^>]+src="\/?([^"]+\.js)"/.exec(html)?.[1];
  // Hashes change with every build: a file is named by its stem.
  const stem = (path) => relative(out, path).replace(/-[A-Za-z0-9_-]{8}(\.\w+)$/, '$1');
  const sizes = {};
  let total = 0;
  let mainBytes = 0;
  for (const path of files.sort()) {
    const bytes = brotli(readFileSync(path));
    sizes[stem(path)] = bytes;
    total += bytes;
    if (relative(out, path) === main) mainBytes = bytes;
  }
  const run = { total, main: mainBytes, files: sizes };
  const before = arg('--against') ? JSON.parse(readFileSync(arg('--against'), 'utf8')) : null;
  const pad = (v, n = 9) => String(v ?? '-').padStart(n);
  console.log(`${'file'.padEnd(44)}${pad('Brotli')}${before ? pad('before') + pad('change') : ''}`);
  const names = [...new Set([...Object.keys(sizes), ...Object.keys(before?.files ?? {})])].sort();
  for (const name of names) {
    const now = sizes[name];
    const then = before?.files[name];
    const change = before ? pad((now ?? 0) - (then ?? 0)) : '';
    console.log(`${name.padEnd(44)}${pad(now)}${before ? pad(then) + change : ''}`);
  }
  const line = (label, now, then) =>
    console.log(`${label.padEnd(44)}${pad(now)}${before ? pad(then) + pad(now - then) : ''}`);
  line('all files', total, before?.total);
  line('main chunk', mainBytes, before?.main);
  console.log(`all files ÷ the goal of ${GOAL_TOTAL.toLocaleString('en')}: ${(total / GOAL_TOTAL).toFixed(3)}`);
  if (arg('--save')) writeFileSync(arg('--save'), JSON.stringify(run, null, 1));
} finally {
  rmSync(out, { recursive: true, force: true });
}
