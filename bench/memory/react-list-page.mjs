// A page of the board list drawn by React alone: the page's own React and
// React DOM (production builds), bundled and minified by the page's bundler,
// rendering one list item per board, and nothing else: no router, stores,
// styles or requests. Shown by the bare host, it tells how much of our memory
// at Home any page that runs React pays.
import { createRequire } from 'node:module';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const ui = resolve(import.meta.dirname, '..', '..', 'ui');

const ENTRY = `
import { createElement as h } from 'react';
import { createRoot } from 'react-dom/client';
const boards = JSON.parse(document.getElementById('boards').textContent);
const item = (b) => h('li', { key: b.board }, h('a', { href: '/board/' + b.board }, '/' + b.board + '/'), ' ', b.title);
createRoot(document.getElementById('root')).render(h('main', null, h('h1', null, 'Boards'), h('ul', null, boards.map(item))));
`;

/** Writes the page (index.html, app.js) into `dir` for `boards` ({board, title}). */
export async function writeReactListPage(dir, boards) {
  const { rolldown } = await import(pathToFileURL(createRequire(join(ui, 'package.json')).resolve('rolldown')).href);
  mkdirSync(dir, { recursive: true });
  const entry = join(dir, 'entry.mjs');
  writeFileSync(entry, ENTRY);
  const bundle = await rolldown({
    input: entry,
    cwd: ui,
    resolve: { modules: [join(ui, 'node_modules')] },
    transform: { define: { 'process.env.NODE_ENV': '"production"' } },
    logLevel: 'silent',
  });
  const { output } = await bundle.generate({ format: 'iife', minify: true });
  writeFileSync(join(dir, 'app.js'), output[0].code);
  // The list goes in as JSON inside a script element: "<" is escaped so that no title can close it.
  const data = JSON.stringify(boards.map(({ board, title }) => ({ board, title }))).replace(/</g, '\\u003c');
  writeFileSync(
    join(dir, 'index.html'),
    `<!doctype html><meta charset="utf-8"><title>Boards</title><div id="root"></div><script type="application/json" id="boards">${data}</script><script src="app.js"></script>`,
  );
}
