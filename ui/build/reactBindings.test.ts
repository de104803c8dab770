// @vitest-environment node
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { build, type Rolldown } from 'vite';
import { describe, expect, it } from 'vitest';
import { REACT_ENTRIES, bindingsModule, exportedNames, reactBindings, takesBindings } from './reactBindings';

const require = createRequire(import.meta.url);
const productionFile = (entry: string) => {
  const [pkg, file] = REACT_ENTRIES[entry];
  return join(dirname(require.resolve(`${pkg}/package.json`)), file);
};

describe('exportedNames', () => {
  it('reads the names a production file sets on its exports, each once', () => {
    const source = '"use strict";\nvar x = 1;\nexports.Children = {};\n  exports.useState = function (a) {};\nexports.useState = 2;\nfoo.exports.no = 1;\n// exports.commented\nexports.$v_1= "1";';
    expect(exportedNames(source)).toEqual(['Children', 'useState', '$v_1']);
  });

  it.each(Object.keys(REACT_ENTRIES))('finds every export of the installed %s', (entry) => {
    const file = productionFile(entry);
    expect(exportedNames(readFileSync(file, 'utf8')).sort()).toEqual(Object.keys(require(file)).sort());
  });
});

describe('takesBindings', () => {
  it.each([
    ['react', '/ui/app/App.tsx', true],
    ['react/jsx-runtime', '/ui/reader/post/PostCard.tsx', true],
    ['react-dom/client', '/ui/app/main.tsx', true],
    ['react', '/ui/node_modules/react-router/dist/production/chunk-X.mjs', true],
    ['react', '/ui/node_modules/react-dom/cjs/react-dom-client.production.js', false],
    ['react', '/ui/node_modules/react/cjs/react-jsx-runtime.production.js', false],
    ['scheduler', '/ui/node_modules/react-dom/cjs/react-dom-client.production.js', false],
    ['react', '\0driftwell-react-bindings:react', false],
    ['react', undefined, false],
    ['react-router', '/ui/app/App.tsx', false],
    ['react/jsx-dev-runtime', '/ui/app/App.tsx', false],
  ])('%s from %s: %s', (source, importer, expected) => {
    expect(takesBindings(source, importer)).toBe(expected);
  });
});

describe('the module of bindings', () => {
  it('gives each export of the exports object under its own name, and the object as the default', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'dw-react-bindings-'));
    try {
      const target = join(dir, 'lib.cjs');
      writeFileSync(target, 'exports.a = function a() { return 1; }; exports.$b = { b: 2 };');
      writeFileSync(join(dir, 'bindings.mjs'), bindingsModule(target, ['a', '$b']));
      const mod = await import(pathToFileURL(join(dir, 'bindings.mjs')).href);
      expect(Object.keys(mod.default)).toEqual(['a', '$b']);
      expect(mod.a).toBe(mod.default.a);
      expect(mod.a()).toBe(1);
      expect(mod.$b).toBe(mod.default.$b);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('turns the calls into plain calls and leaves out what is not used', async () => {
    const entry = [
      "import { useState } from 'react';",
      "import { jsx } from 'react/jsx-runtime';",
      "import { createRoot } from 'react-dom/client';",
      'export function App() { const [n] = useState(0); return jsx("b", { children: n }); }',
      'export const mount = (el) => createRoot(el).render(jsx(App, {}));',
    ].join('\n');
    const bundle = async (withBindings: boolean) => {
      const result = await build({
        configFile: false,
        logLevel: 'silent',
        define: { 'process.env.NODE_ENV': '"production"' },
        plugins: [
          { name: 'entry', resolveId: (id) => (id === 'entry' ? id : null), load: (id) => (id === 'entry' ? entry : null) },
          ...(withBindings ? [reactBindings()] : []),
        ],
        build: { write: false, minify: false, rolldownOptions: { input: 'entry', preserveEntrySignatures: 'strict', output: { format: 'es' } } },
      });
      return ((result as Rolldown.RolldownOutput).output[0] as Rolldown.OutputChunk).code;
    };
    const [before, after] = await Promise.all([bundle(false), bundle(true)]);
    const readCalls = /\(0,\s*[\w$]+\.(?:useState|jsx|createRoot)\)\(/g;
    expect(before.match(readCalls)?.length).toBeGreaterThanOrEqual(3);
    expect(after.match(readCalls)).toBeNull();
    // Taken: the three used; not taken: the rest of React's exports.
    for (const used of ['"useState"', '"jsx"', '"createRoot"']) expect(after).toContain(used);
    for (const unused of ['"useOptimistic"', '"jsxs"', '"hydrateRoot"']) expect(after).not.toContain(unused);
  });
});
