// What the page says after an action, in the real host: hiding a post leaves
// a one-line "Post hidden — Show" in its place and a toast with Undo; a
// download from a post's menu ends in a toast with the file's name and
// Reveal; "Save snapshot" in the thread's actions keeps the thread and says
// so; the Downloads and Blocked Users pages say where their actions are.
// Toasts come one at a time in a polite live region.
//
//   DW_TEST_BUILD=build/test xvfb-run -a node --test tests/e2e/action-feedback.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { appOrigin, launchApp, makeHome, runInPage } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile({ updateBanner: false });

const THREAD = `${appOrigin}/board/g/thread/100050000`;
const HIDDEN_NO = 100050001; // quoted by No.100050003

async function openThread(session) {
  await session.get(THREAD);
  await session.waitFor('return document.querySelectorAll("[data-testid=thread-rows] article").length >= 3', { timeout: 30000 });
}

async function rightClick(session, css) {
  const box = await session.execute(`const e = document.querySelector('${css}'); e.scrollIntoView({ block: 'center' }); const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + Math.min(r.height / 2, 20))]`);
  await session.mouse([
    { type: 'pointerMove', x: box[0], y: box[1], origin: 'viewport', duration: 0 },
    { type: 'pointerDown', button: 2 },
    { type: 'pointerUp', button: 2 },
  ]);
  await session.waitFor('return !!document.querySelector("[data-testid=context-menu]")');
}

async function chooseMenuItem(session, label) {
  const at = await session.execute(`return [...document.querySelectorAll('[data-testid=context-menu] button')].findIndex((b) => b.textContent.trim() === ${JSON.stringify(label)})`);
  assert.ok(at >= 0, `"${label}" in the menu`);
  await session.click((await session.findAll('[data-testid=context-menu] button'))[at]);
}

const toast = (session) =>
  session.execute(`const t = document.querySelector('[data-testid=toast]');
    return t && { message: t.querySelector('[data-testid=toast-message]').textContent, action: t.querySelector('[data-testid=toast-action]')?.textContent ?? null,
      live: t.closest('[aria-live]')?.getAttribute('aria-live') ?? null, count: document.querySelectorAll('[data-testid=toast]').length }`);

async function clickToastAction(session) {
  await session.click(await session.find('[data-testid=toast-action]'));
}

test('hiding a post leaves "Post hidden — Show" in its place, quotes land on it, and the toast undoes it', async () => {
  const app = await launchApp({ home: makeHome('dw-e2e-hide-') });
  try {
    const { session } = app;
    await session.setWindowRect({ width: 1400, height: 900 });
    await openThread(session);
    const allChip = () => session.execute(`return [...document.querySelectorAll('[data-testid=thread-header] button')].find((b) => /^All \\d+$/.test(b.textContent.trim()))?.textContent.trim() ?? null`);
    const before = await allChip();
    await rightClick(session, `article[data-post-no="${HIDDEN_NO}"]`);
    await chooseMenuItem(session, 'Hide Post');

    await session.waitFor(`return document.querySelector('#p${HIDDEN_NO}')?.dataset.testid === 'hidden-post-row'`);
    assert.equal(await session.execute(`return document.querySelector('#p${HIDDEN_NO}').innerText.replace(/\\s+/g, ' ').trim()`), `No.${HIDDEN_NO} Post hidden — Show`);
    assert.equal(await session.execute(`return !!document.querySelector('article[data-post-no="${HIDDEN_NO}"]')`), false, 'the post itself is gone');
    assert.deepEqual(await toast(session), { message: `Post No.${HIDDEN_NO} hidden`, action: 'Undo', live: 'polite', count: 1 });
    assert.match(before, /^All \d+$/);
    assert.equal(await allChip(), `All ${Number(before.slice(4)) - 1}`, 'the chips do not count the hidden line');

    // A quote of the hidden post takes the reader to its line.
    await session.execute(`document.querySelector('#p${HIDDEN_NO}').closest('[data-testid=thread-scroll]').scrollTop = 100000`);
    const quote = await session.execute(`return [...document.querySelectorAll('article[data-post-no="100050003"] .comment-content button, article[data-post-no="100050003"] .comment-content a')].findIndex((b) => b.textContent.includes('>>${HIDDEN_NO}'))`);
    assert.ok(quote >= 0, 'No.100050003 quotes the hidden post');
    await session.execute(`document.querySelector('#p${HIDDEN_NO}').closest('[data-testid=thread-scroll]').scrollTop = 0`);
    await session.execute(`[...document.querySelectorAll('article[data-post-no="100050003"] .comment-content button, article[data-post-no="100050003"] .comment-content a')][${quote}].click()`);
    await session.waitFor(`const r = document.querySelector('#p${HIDDEN_NO}').getBoundingClientRect(); const s = document.querySelector('[data-testid=thread-scroll]').getBoundingClientRect(); return r.top >= s.top && r.bottom <= s.bottom`);

    await clickToastAction(session);
    await session.waitFor(`return !!document.querySelector('article[data-post-no="${HIDDEN_NO}"]') && !document.querySelector('[data-testid=hidden-post-row]')`);
    assert.equal(await toast(session), null, 'the toast goes with its action');

    // Hidden again, "Show" opens it where it stands; it stays on the hidden list.
    await rightClick(session, `article[data-post-no="${HIDDEN_NO}"]`);
    await chooseMenuItem(session, 'Hide Post');
    await session.waitFor(`return document.querySelector('#p${HIDDEN_NO}')?.dataset.testid === 'hidden-post-row'`);
    await session.execute(`[...document.querySelectorAll('#p${HIDDEN_NO} button')].find((b) => b.textContent === 'Show').click()`);
    await session.waitFor(`return !!document.querySelector('article[data-post-no="${HIDDEN_NO}"]')`);
    await session.get(`${appOrigin}/hidden`);
    await session.waitFor(`return document.body.innerText.includes('${HIDDEN_NO}')`);
  } finally {
    await app.close();
  }
});

test('"Download Media" ends in a toast with the file\'s name and Reveal', async () => {
  const home = makeHome('dw-e2e-download-toast-');
  const app = await launchApp({ home });
  try {
    const { session } = app;
    await openThread(session);
    const no = await session.execute('return document.querySelector("[data-testid=thread-rows] article button[data-media-state]").closest("article").dataset.postNo');
    await rightClick(session, `article[data-post-no="${no}"]`);
    await chooseMenuItem(session, 'Download Media');
    await session.waitFor(`return document.querySelector('[data-testid=toast-message]')?.textContent.startsWith('Downloaded ')`, { timeout: 15000 });
    const shown = await toast(session);
    assert.equal(shown.action, 'Reveal');
    assert.equal(shown.live, 'polite');
    const name = shown.message.slice('Downloaded '.length);
    assert.ok(existsSync(join(home, 'Downloads', 'Driftwell', 'Images', name)), `${name} is the file written`);
  } finally {
    await app.close();
  }
});

test('"Save snapshot" keeps the thread in Archives and says so, with a way there', async () => {
  const app = await launchApp({ home: makeHome('dw-e2e-snapshot-') });
  try {
    const { session } = app;
    await openThread(session);
    const held = () => runInPage(session, ['__DW_TEST_LIBRARY__.stores'], `async (s) => s.archives.getState().snapshots.map((a) => a.id)`);
    assert.deepEqual(await held(), []);
    await session.click(await session.find('[data-testid=thread-header] button[aria-label="Save snapshot"]'));
    await session.waitFor(`return document.querySelector('[data-testid=toast-message]')?.textContent === 'Snapshot saved to Archives'`);
    assert.deepEqual(await held(), ['g/100050000']);
    assert.equal((await toast(session)).action, 'Open');
    await clickToastAction(session);
    await session.waitFor(`return location.pathname === '/archives' && document.body.innerText.includes('100050000')`);
  } finally {
    await app.close();
  }
});

test('the Downloads and Blocked Users pages say where their actions are', async () => {
  const app = await launchApp({ home: makeHome('dw-e2e-empty-texts-') });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/downloads`);
    await session.waitFor('return document.body.innerText.includes("No downloads yet.")');
    const downloads = await session.execute('return document.body.innerText');
    for (const where of ['media viewer', '"Download Media"', '"Download OP Media"']) assert.ok(downloads.includes(where), `the Downloads page names ${where}`);
    assert.ok(!downloads.includes('choose Download.'), 'no menu item that is not there');
    await session.get(`${appOrigin}/blocked`);
    await session.waitFor('return !!document.querySelector("[data-testid=blocked-empty]")');
    assert.match(await session.execute('return document.querySelector("[data-testid=blocked-empty]").innerText'), /On boards that show poster IDs, right-click a post and choose "Block Poster \(ID\)"/);
  } finally {
    await app.close();
  }
});
