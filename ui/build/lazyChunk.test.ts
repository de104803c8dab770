// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build, type Rollup } from 'vite';
import { afterAll, describe, expect, it } from 'vitest';
import { lazyChunk, partitionModules, type ModuleLinks, PATTERN_ENGINE } from './lazyChunk';

// main imports a at once and V1, V2 and the reader's test hook on first use;
// both views share `shared`, V2 and the hook share `store`, and V1 loads
// `deep` on first use in turn.
const graph: Record<string, ModuleLinks> = {
  main: { importedIds: ['a'], dynamicallyImportedIds: ['V1', 'V2', 'reader/readerTestHooks.ts'] },
  a: { importedIds: [], dynamicallyImportedIds: ['V1'] },
  V1: { importedIds: ['shared', 'a'], dynamicallyImportedIds: ['deep'] },
  V2: { importedIds: ['shared', 'store'], dynamicallyImportedIds: [] },
  shared: { importedIds: [], dynamicallyImportedIds: [] },
  store: { importedIds: ['a'], dynamicallyImportedIds: [] },
  deep: { importedIds: ['deepDep'], dynamicallyImportedIds: [] },
  deepDep: { importedIds: [], dynamicallyImportedIds: [] },
  'reader/readerTestHooks.ts': { importedIds: ['store', 'hookOnly'], dynamicallyImportedIds: [] },
  hookOnly: { importedIds: [], dynamicallyImportedIds: [] },
};

describe('the modules of the shared first-use script', () => {
  it.each([
    [false, ['V1', 'V2', 'deep', 'deepDep', 'shared', 'store']],
    [true, ['V1', 'V2', 'deep', 'deepDep', 'shared']],
  ])('with test hooks %s: the entry keeps what it imports outright, the rest of the first-use code goes together', (testHooks, lazy) => {
    const parts = partitionModules(['main'], (id) => graph[id] ?? null, testHooks);
    expect([...parts.initial].sort()).toEqual(['a', 'main']);
    expect([...parts.lazy].sort()).toEqual(lazy);
  });
});

describe('a build with the shared first-use script', () => {
  const dir = mkdtempSync(join(tmpdir(), 'dw-lazy-chunk-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));
  const files: Record<string, string> = {
    'index.html': '<script type="module" src="/main.js"></script>',
    'main.js': "import { lib } from './lib.js';\nimport { mid } from './mid.js';\nconsole.log(mid);\nexport const load = [() => import('./one.js'), () => import('./two.js'), () => import('./hooks/dataTestHooks.ts')];\nconsole.log(lib, load);",
    'mid.js': "import { lib } from './lib.js';\nexport const mid = lib + 'mid-part';",
    'lib.js': "export const lib = 'lib-part' + Math.random();",
    'one.js': "import { lib } from './lib.js';\nimport { mid } from './mid.js';\nimport { shared } from './shared.js';\nexport const one = lib + mid + shared + 'one-view';",
    'two.js': "import { shared } from './shared.js';\nimport { store } from './store.js';\nexport const two = shared + store + 'two-view';",
    'shared.js': "export const shared = 'shared-part' + Math.random();",
    'store.js': "import { lib } from './lib.js';\nexport const store = lib + 'store-part';",
    'hooks/dataTestHooks.ts': "import { store } from '../store.js';\nexport const hooks = store + 'hook-part';",
  };
  mkdirSync(join(dir, 'hooks'));
  for (const [name, text] of Object.entries(files)) writeFileSync(join(dir, name), text);

  const chunksOf = async (testHooks: boolean) => {
    const out = (await build({
      root: dir,
      configFile: false,
      logLevel: 'silent',
      plugins: [lazyChunk(testHooks)],
      build: { write: false, minify: false, modulePreload: false },
    })) as Rollup.RollupOutput;
    return out.output.filter((o): o is Rollup.OutputChunk => o.type === 'chunk');
  };
  const holding = (chunks: Rollup.OutputChunk[], text: string) => chunks.filter((c) => c.code.includes(text)).map((c) => c.name);

  it.each([
    [false, ['views', 'dataTestHooks'], 'views'],
    [true, ['views', 'dataTestHooks', 'store'], 'store'],
  ])('with test hooks %s: the entry alone loads at start and the views share one chunk', async (testHooks, names, storeIn) => {
    const chunks = await chunksOf(testHooks);
    const entry = chunks.find((c) => c.isEntry)!;
    expect(entry.imports).toEqual([]);
    expect(chunks.filter((c) => !c.isEntry).map((c) => c.name).sort()).toEqual([...names].sort());
    expect(holding(chunks, 'lib-part')).toEqual([entry.name]);
    expect(holding(chunks, 'mid-part')).toEqual([entry.name]);
    expect(holding(chunks, 'one-view')).toEqual(['views']);
    expect(holding(chunks, 'two-view')).toEqual(['views']);
    expect(holding(chunks, 'shared-part')).toEqual(['views']);
    expect(holding(chunks, 'store-part')).toEqual([storeIn]);
  });
});

describe('the pattern engine script', () => {
  it.each([
    ['/r/ui/data/filters/linearRegex.ts', true],
    ['/r/ui/data/filters/linearRegexSyntax.ts', true],
    ['/r/ui/node_modules/re2js/build/index.js', true],
    ['C:\\r\\ui\\node_modules\\re2js\\build\\index.js', true],
    ['/r/ui/data/filters/linearRegexLoader.ts', false],
    ['/r/ui/data/filters/filterEngine.ts', false],
    ['/r/ui/data/filters/linearRegex.test.ts', false],
    ['/r/ui/node_modules/re2js-other/index.js', false],
  ])('%s -> %s', (id, engine) => {
    expect(PATTERN_ENGINE.test(id)).toBe(engine);
  });
});
