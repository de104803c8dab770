// @vitest-environment node
// The layer check (`npm run layers`) over a small planted tree: the allowed
// imports pass, and each wrong one fails it under the rule meant for it.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, describe, expect, it } from 'vitest';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..');

// The allowed shape: data on core, its rooms in order (api <- cache <- library,
// backup above them) and reached through their faces, reader <- browse <-
// library, downloads on data, app on the views' faces, test support on core,
// a core test on it.
const allowed: Record<string, string> = {
  'core/base.ts': 'export const base = 1;',
  'core/base.test.ts': "import { fake } from '../test/fake';\nexport const t = fake;",
  'data/api/records.ts': "import { base } from '../../core/base';\nexport const store = base;",
  'data/api/index.ts': "export { store } from './records';",
  'data/cache/index.ts': "import { store } from '../api';\nexport const cached = store;",
  'data/library/index.ts': "import { cached } from '../cache';\nimport { store } from '../api';\nexport const kept = cached + store;",
  'data/backup/backup.ts': "import { kept } from '../library';\nexport const backup = kept;",
  'data/testing/support.ts': "import { store } from '../api';\nexport const support = store;",
  'reader/post/card.ts': "import { store } from '../../data/api';\nexport const card = store;\nexport type Card = number;",
  'reader/testing/readerTestHooks.ts': "import { card } from '../post/card';\nexport const hook = card;",
  'reader/index.ts': "export { card, type Card } from './post/card';\nexport const loadReaderTestHooks = () => import('./testing/readerTestHooks');",
  'browse/index.ts': "import { card } from '../reader';\nexport const browse = card;",
  'library/index.ts': "import { browse } from '../browse';\nimport { card } from '../reader';\nexport const library = browse + card;",
  'downloads/index.ts': "import { store } from '../data/api';\nexport const downloads = store;",
  'app/main.tsx':
    "import { library } from '../library';\nimport { downloads } from '../downloads';\nimport { loadReaderTestHooks } from '../reader';\nvoid loadReaderTestHooks();\nexport const page = <div>{library + downloads}</div>;",
  'test/fake.ts': "import { base } from '../core/base';\nexport const fake = base;",
  'reader/thread/testing/benchPages.tsx': "import { card } from '../../post/card';\nexport const BenchPages = () => <div>{card}</div>;",
  'build/plugin.ts': "import { minify } from 'terser';\nexport const plugin = minify;",
  'build/plugin.test.ts': "import { plugin } from './plugin';\nexport const t = plugin;",
};

// Each planted file and the rules its one import must break.
const planted: [file: string, source: string, rules: string[]][] = [
  ['core/up.ts', "import { store } from '../data/api';\nexport const up = store;", ['core-stands-alone']],
  ['data/api/up.ts', "import type { Card } from '../../reader';\nexport const up: Card = 1;", ['data-on-core']],
  ['reader/post/up.ts', "import { browse } from '../../browse';\nexport const up = browse;", ['reader-first']],
  ['browse/up.ts', "import { library } from '../library';\nexport const up = library;", ['browse-on-reader']],
  ['library/up.ts', "import { downloads } from '../downloads';\nexport const up = downloads;", ['library-on-browse-and-reader']],
  ['downloads/up.ts', "import { card } from '../reader';\nexport const up = card;", ['downloads-alone']],
  ['library/inside.ts', "import { card } from '../reader/post/card';\nexport const inside = card;", ['views-through-index']],
  ['reader/post/app.ts', "import { page } from '../../app/main';\nexport const app = page;", ['nothing-imports-app']],
  ['app/frame.ts', "import { hook } from '../reader/testing/readerTestHooks';\nexport const frame = hook;", ['test-hooks-from-main', 'views-through-index']],
  ['reader/post/bench.ts', "export const load = () => import('../thread/testing/benchPages');", ['test-hooks-from-main']],
  ['build/reach.ts', "import { base } from '../core/base';\nexport const reach = base;", ['build-tooling-apart']],
  ['core/tooling.ts', "import { plugin } from '../build/plugin';\nexport const tooling = plugin;", ['page-without-tooling']],
  ['reader/post/support.ts', "import { fake } from '../../test/fake';\nexport const support = fake;", ['test-support-for-tests']],
  ['test/above.ts', "import { library } from '../library';\nexport const above = library;", ['test-support-below-views']],
  ['data/cache/ring.ts', "import { back } from './ringBack';\nexport const ring = () => back;", ['no-cycles']],
  // The check names a cycle once, at the module it met first.
  ['data/cache/ringBack.ts', "import { ring } from './ring';\nexport const back = () => ring;", []],
  ['data/cache/missing.ts', "import { gone } from './gone';\nexport const missing = gone;", ['no-unresolved']],
  ['reader/post/deep.ts', "import { store } from '../../data/api/records';\nexport const deep = store;", ['rooms-through-index']],
  ['data/cache/deep.ts', "import { store } from '../api/records';\nexport const deep = store;", ['rooms-through-index']],
  ['data/api/onCache.ts', "import { cached } from '../cache';\nexport const up = cached;", ['data-api-in-order']],
  ['data/cache/above.ts', "import { backup } from '../backup/backup';\nexport const above = backup;", ['data-cache-in-order']],
  ['data/thread/up.ts', "import { kept } from '../library';\nexport const up = kept;", ['data-thread-in-order']],
  ['data/loose.ts', "import { store } from './api';\nexport const loose = store;", ['data-in-rooms']],
  ['stray/file.ts', "import { base } from '../core/base';\nexport const stray = base;", ['page-in-layers']],
];

interface Violation {
  from: string;
  rule: { name: string };
}

function cruise(files: Record<string, string>): Violation[] {
  const dir = mkdtempSync(join(tmpdir(), 'dw-layers-'));
  dirs.push(dir);
  for (const [name, source] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), source);
  }
  const run = spawnSync(
    join(ui, 'node_modules/.bin/depcruise'),
    ['--config', join(ui, '.dependency-cruiser.cjs'), '--output-type', 'json', ...Object.keys(files)],
    { cwd: dir, encoding: 'utf8' },
  );
  if (!run.stdout) throw new Error(`the layer check did not run: ${run.stderr}`);
  return (JSON.parse(run.stdout) as { summary: { violations: Violation[] } }).summary.violations;
}

const dirs: string[] = [];
afterAll(() => {
  for (const dir of dirs) rmSync(dir, { recursive: true, force: true });
});

describe('the layer check', () => {
  it('passes the allowed imports and fails each planted wrong one under its rule', { timeout: 60_000 }, () => {
    const files = { ...allowed, ...Object.fromEntries(planted.map(([file, source]) => [file, source])) };
    const found = cruise(files).map((v) => `${v.from}: ${v.rule.name}`);
    const expected = planted.flatMap(([file, , rules]) => rules.map((rule) => `${file}: ${rule}`));
    expect([...new Set(found)].sort()).toEqual(expected.sort());
  });
});
