// The local library in the real host: a snapshot's Markdown exported twice
// from the archives page lands in the test home's Downloads folder as
// "x.md" and "x (1).md" with the thread's text, and the page says where each
// went; a collection made on the collections page opens its medium in the
// media viewer. Saves screenshots of both pages, filled and empty.
//
//   DW_TEST_BUILD=build/test xvfb-run -a node --test tests/e2e/library-files.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp, makeHome, runInPage, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Runs an async page function with the library's stores once they have loaded. */
const inPage = (session, body) => runInPage(session, ['__DW_TEST_LIBRARY__.stores'], body);

async function go(session, path, heading) {
  await session.execute(`history.pushState(null, '', ${JSON.stringify(path)}); window.dispatchEvent(new PopStateEvent('popstate'));`);
  await session.waitFor(
    `return location.pathname === ${JSON.stringify(path)} &&
       [...document.querySelectorAll('main h1')].some((h) => h.textContent === ${JSON.stringify(heading)})`,
  );
}

const clickButton = (session, label) =>
  session.execute(
    `const b = [...document.querySelectorAll('main button, [data-testid=saved-file-notices] button')].find((e) => e.textContent.trim() === ${JSON.stringify(label)});
     if (!b) throw new Error('no button ' + ${JSON.stringify(label)});
     b.click();`,
  );

async function waitForFiles(dir, n) {
  const end = Date.now() + 15_000;
  for (;;) {
    const files = existsSync(dir) ? readdirSync(dir).filter((f) => !f.startsWith('.')).sort() : [];
    if (files.length >= n || Date.now() > end) return files;
    await sleep(100);
  }
}

const POSTS = [
  { no: 4242, resto: 0, sub: 'Local &amp; kept', name: 'Anonymous', time: 1_704_458_096, com: '<span class="quote">&gt;be me</span><br>saving threads', tim: 1700000000123, ext: '.png', filename: 'cover' },
  { no: 4243, resto: 4242, name: 'Anonymous', time: 1_704_458_100, com: '<a href="#p4242" class="quotelink">&gt;&gt;4242</a><br>a <s>secret</s> reply', id: 'Zq8x' },
];

test('archives: a Markdown export saved twice makes two files in Downloads; the page names each', async () => {
  const home = makeHome('dw-e2e-library-files-');
  const app = await launchApp({ home });
  try {
    const { session } = app;
    await go(session, '/archives', 'Archives');
    await session.waitFor('return document.body.innerText.includes("No saved archives yet")');
    await saveShot(session, 'library-archives-empty');

    await inPage(session, `async (s) => {
      s.archives.getState().saveSnapshot({ boardId: 'g', threadNo: 4242, posts: ${JSON.stringify(POSTS)}, bumpLimit: 300 });
      s.archives.getState().saveSnapshot({ boardId: 'tv', threadNo: 77, posts: [{ no: 77, resto: 0, com: 'An older thread, kept for its last words' }], bumpLimit: 300 });
    }`);
    await session.waitFor('return document.querySelectorAll("[data-testid=archive-entry]").length === 2');
    // The newest (the last saved) is shown; pick the first one saved.
    await session.execute('document.querySelectorAll("[data-testid=archive-entry]")[1].click()');
    await session.waitFor('return document.querySelector("[data-testid=archive-detail] h2")?.textContent === "Local & kept"');
    await saveShot(session, 'library-archives');

    await clickButton(session, 'Export Markdown');
    const downloads = join(home, 'Downloads');
    assert.deepEqual(await waitForFiles(downloads, 1), ['g-4242-archive.md']);
    await session.waitFor('return document.body.innerText.includes("Saved g-4242-archive.md to Downloads")');
    await clickButton(session, 'Export Markdown');
    const files = await waitForFiles(downloads, 2);
    assert.deepEqual(files, ['g-4242-archive (1).md', 'g-4242-archive.md']);
    await session.waitFor('return document.body.innerText.includes("Saved g-4242-archive (1).md to Downloads")');
    await saveShot(session, 'library-archives-saved');

    const first = readFileSync(join(downloads, 'g-4242-archive.md'), 'utf8');
    assert.equal(readFileSync(join(downloads, 'g-4242-archive (1).md'), 'utf8'), first);
    const lines = first.split('\n');
    assert.deepEqual(lines.slice(0, 8), [
      '# Local & kept',
      '**Board:** /g/ | **Thread:** 4242 | **Posts:** 2',
      '',
      '---',
      '**Anonymous**  No.4242 2024-01-05T12:34:56.000Z',
      '',
      '> be me',
      'saving threads',
    ]);
    assert.match(first, /!\[cover\]\(http:\/\/127\.0\.0\.1:\d+\/g\/1700000000123\.png\)/);
    assert.match(first, /ID: Zq8x\n\n>>4242\na \|\|secret\|\| reply\n$/);
    // Nothing but the two files: no temporary file is left behind.
    assert.deepEqual(readdirSync(downloads).sort(), files);

    await clickButton(session, 'Export JSON');
    assert.ok((await waitForFiles(downloads, 3)).includes('g-4242-archive.json'));
    const json = JSON.parse(readFileSync(join(downloads, 'g-4242-archive.json'), 'utf8'));
    assert.deepEqual([json.boardId, json.threadNo, json.posts.length], ['g', 4242, 2]);
  } finally {
    await app.close();
  }
});

test('collections: a collection made on the page opens its medium in the media viewer', async () => {
  const home = makeHome('dw-e2e-library-collections-');
  const app = await launchApp({ home });
  try {
    const { session } = app;
    await go(session, '/collections', 'Collections');
    await session.waitFor('return document.body.innerText.includes("No collections")');
    await saveShot(session, 'library-collections-empty');

    const input = await session.find('input[placeholder="New collection name..."]');
    await session.click(input);
    await session.sendKeysTo(input, 'Walls\uE007');
    await session.waitFor('return document.querySelector("main h1")?.textContent === "Walls"');
    await session.waitFor('return document.body.innerText.includes("Empty collection")');
    const thumbs = await inPage(session, `async (s) => {
      const base = ${JSON.stringify(`http://127.0.0.1:${Number(process.env.DW_FIXTURE_BASE_PORT || 28100) + 2}`)};
      const [c] = s.collections.getState().collections;
      const tims = [1700000000001, 1700000000002, 1700000000003];
      tims.forEach((tim, i) => s.collections.getState().addItem(c.id, {
        boardId: 'g', threadNo: 100, postNo: 100 + i, url: base + '/g/' + tim + '.jpg', thumbnailUrl: base + '/g/' + tim + 's.jpg',
        filename: 'wall ' + i, imageHash: i < 2 ? 'same' : 'other', type: 'image',
      }));
      s.collections.getState().createCollection('Second');
      return s.collections.getState().collections[0].items.length;
    }`);
    assert.equal(thumbs, 3);
    await session.waitFor('return document.querySelectorAll("[data-testid=collection-tile]").length === 3');
    await sleep(500);
    await saveShot(session, 'library-collection');

    await session.execute('document.querySelectorAll("[data-testid=collection-tile]")[1].click()');
    const opened = await inPage(session, `async (s) => {
      const v = s.mediaViewer.getState();
      return { isOpen: v.isOpen, n: v.items.length, index: v.currentIndex, url: v.items[v.currentIndex]?.url, md5: v.items[v.currentIndex]?.post.md5 };
    }`);
    assert.deepEqual([opened.isOpen, opened.n, opened.index, opened.md5], [true, 3, 1, 'same']);
    assert.match(opened.url, /\/g\/1700000000002\.jpg$/);
    await sleep(500);
    await saveShot(session, 'library-collection-viewer');
    await inPage(session, `async (s) => s.mediaViewer.getState().closeMedia()`);

    await clickButton(session, '‹ Back to Collections');
    await session.waitFor('return document.querySelectorAll("[data-testid=collection-card]").length === 2');
    await sleep(500);
    await saveShot(session, 'library-collections');
  } finally {
    await app.close();
  }
});
