// React ships as CommonJS. The bundler reaches a CommonJS module's exports
// through its exports object, so every call the page makes to it reads a
// property first: each JSX element is `(0, runtime.jsx)(...)`, each hook
// `(0, react.useState)(...)`, some 1,900 such calls between the two scripts.
// The build puts a small ES module in front of React, React's JSX runtime and
// React DOM: it takes each export off the exports object once, at start, under
// its own name, so a call is a plain call of a local name. The functions are
// the same ones; React's own packages (react-dom's `require("react")`) still
// reach the exports object itself. Each export is taken by a call marked free
// of effects, so those the page does not use drop out.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import type { Plugin } from 'vite';

const require = createRequire(import.meta.url);

/** The entry points put behind a module of bindings, each with the production file that sets its exports. */
export const REACT_ENTRIES: Readonly<Record<string, readonly [pkg: string, file: string]>> = {
  react: ['react', 'cjs/react.production.js'],
  'react/jsx-runtime': ['react', 'cjs/react-jsx-runtime.production.js'],
  'react-dom': ['react-dom', 'cjs/react-dom.production.js'],
  'react-dom/client': ['react-dom', 'cjs/react-dom-client.production.js'],
};

const PREFIX = '\0driftwell-react-bindings:';
// React's own packages import one another as CommonJS; they keep the exports objects.
const REACT_OWN = /[\\/]node_modules[\\/](?:react|react-dom|scheduler)[\\/]/;

/** The names a CommonJS production file exports (its `exports.name = ...` statements), in order. */
export function exportedNames(source: string): string[] {
  return [...new Set([...source.matchAll(/^[ \t]*exports\.([A-Za-z_$][\w$]*)[ \t]*=/gm)].map((m) => m[1]))];
}

/** The module of bindings for `target` (the path the bundler imports) with `names`. */
export function bindingsModule(target: string, names: readonly string[]): string {
  return [
    `import exportsObject from ${JSON.stringify(target)};`,
    'const take = (name) => exportsObject[name];',
    ...names.map((name) => `export const ${name} = /* @__PURE__ */ take(${JSON.stringify(name)});`),
    'export default exportsObject;',
    '',
  ].join('\n');
}

/** Whether an import of `source` from `importer` goes to the module of bindings. */
export function takesBindings(source: string, importer: string | undefined): boolean {
  return Object.hasOwn(REACT_ENTRIES, source) && importer !== undefined && !importer.startsWith(PREFIX) && !REACT_OWN.test(importer);
}

export function reactBindings(): Plugin {
  return {
    name: 'driftwell-react-bindings',
    apply: 'build',
    enforce: 'pre',
    resolveId(source, importer) {
      return takesBindings(source, importer) ? PREFIX + source : null;
    },
    load(id) {
      if (!id.startsWith(PREFIX)) return null;
      const entry = id.slice(PREFIX.length);
      const [pkg, file] = REACT_ENTRIES[entry];
      const names = exportedNames(readFileSync(join(dirname(require.resolve(`${pkg}/package.json`)), file), 'utf8'));
      if (names.length === 0) this.error(`no exports found for ${entry} in ${pkg}/${file}`);
      return bindingsModule(require.resolve(entry), names);
    },
  };
}
