// Which link clicks in the main view become files: only the page's own saves
// (a link with a download name on a data: or blob: URL the page made). A
// plain click on such a link saves nothing and the view stays on our page,
// as the frame rules refuse a data: page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { appOrigin, launchApp, makeHome } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let app, home, downloads;

before(async () => {
  home = makeHome('dw-e2e-page-saves-');
  downloads = join(home, 'Downloads');
  app = await launchApp({ home });
});
after(async () => {
  await app?.close();
});

const files = () => (existsSync(downloads) ? readdirSync(downloads).filter((f) => !f.startsWith('.')).sort() : []);

async function waitForFiles(names, ms = 10_000) {
  const end = Date.now() + ms;
  while (!names.every((n) => files().includes(n)) && Date.now() < end) await sleep(100);
  return files();
}

// Puts a link in the page: to `href`, or to an object URL of `text` when
// href is 'blob'; with a download name when `download` is given.
const ADD_LINK = `
  const [id, href, text, download] = arguments;
  const a = document.createElement('a');
  a.id = id;
  a.href = href === 'blob' ? URL.createObjectURL(new Blob([text], { type: 'text/html' })) : href;
  if (download) a.download = download;
  a.textContent = id;
  a.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999;padding:20px;background:#fff';
  document.body.appendChild(a);
  return true;
`;

const hostile = 'data:text/html,<script>document.title="ran"</script>';

test('plain clicks on data: and blob: links save nothing and leave the view on our page', async () => {
  const { session } = app;
  for (const [id, href] of [['plain-data', hostile], ['plain-blob', 'blob']]) {
    await session.execute(ADD_LINK, id, href, '<script>document.title="ran"</script>', null);
    await session.click(await session.find('#' + id));  // a real click: a user gesture
    await sleep(1500);
    assert.deepEqual(files(), [], `${id}: no file`);
    assert.ok((await session.execute('return location.href')).startsWith(appOrigin + '/'), `${id}: still our page`);
    await session.execute('document.getElementById(arguments[0]).remove(); return true', id);
  }
  assert.notEqual(await session.execute('return document.title'), 'ran');
});

test("the page's own saves (a download name on its data: or blob: URL) become files", async () => {
  const { session } = app;
  await session.execute(ADD_LINK, 'save-data', 'data:text/plain,saved%20from%20data', null, 'from-data.txt');
  await session.click(await session.find('#save-data'));
  // As the page's save code does it: a click from script on a link of an object URL.
  await session.execute(ADD_LINK, 'save-blob', 'blob', 'saved from a blob', 'from-blob.txt');
  await session.execute("document.getElementById('save-blob').click(); return true");
  assert.deepEqual(await waitForFiles(['from-blob.txt', 'from-data.txt']), ['from-blob.txt', 'from-data.txt']);
  assert.equal(readFileSync(join(downloads, 'from-data.txt'), 'utf8'), 'saved from data');
  assert.equal(readFileSync(join(downloads, 'from-blob.txt'), 'utf8'), 'saved from a blob');
});
