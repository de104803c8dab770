// The media viewer in the real host: opened on fixture images, it steps with
// the arrow keys, zooms, plays a WebM video, queues a download into the test
// home's Downloads folder, and closes on Escape. Saves screenshots of an image
// and a video in the viewer.
//
//   DW_TEST_BUILD=build/test xvfb-run -a node --test tests/e2e/viewer.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp, makeHome, saveShot, startFixture } from './harness.mjs';

let fixture;
before(async () => {
  fixture = await startFixture();
});
after(async () => {
  await fixture?.stop();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const imageHost = `http://127.0.0.1:${Number(process.env.DW_FIXTURE_BASE_PORT || 28100) + 2}`;

async function inPage(session, body) {
  await session.waitFor('return !!window.__DW_TEST_LIBRARY__');
  const result = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    (async () => {
      await window.__DW_TEST_LIBRARY__.ready();
      return await (${body})(window.__DW_TEST_LIBRARY__.stores);
    })().then((value) => done({ value }), (e) => done({ error: String((e && e.stack) || e) }));
  `);
  assert.equal(result.error, undefined, result.error);
  return result.value;
}

const press = (session, key) =>
  session.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: ${JSON.stringify(key)}, bubbles: true, cancelable: true }))`);
const text = (session, id) => session.execute(`return document.querySelector('[data-testid=${id}]')?.textContent ?? null`);

test('viewer: steps, zooms, plays a video, downloads and closes', async () => {
  const home = makeHome('dw-e2e-viewer-');
  const app = await launchApp({ home });
  try {
    const { session } = app;
    await inPage(session, `async (s) => {
      const base = ${JSON.stringify(imageHost)};
      const item = (tim, ext, type) => ({
        url: base + '/g/' + tim + ext, thumbnailUrl: base + '/g/' + tim + 's.jpg', type,
        post: { no: tim % 1000, resto: 100, ext, time: 1700000000 }, boardId: 'g', filename: 'pic' + (tim % 1000), width: 800, height: 600, fileSize: 123456,
      });
      s.mediaViewer.getState().openMedia([
        item(1700000000001, '.jpg', 'image'),
        item(1700000000002, '.jpg', 'image'),
        item(1700000000003, '.webm', 'video'),
      ], 0);
    }`);
    await session.waitFor('return document.querySelector("[data-testid=media-position]")?.textContent === "1 / 3"');
    await session.waitFor('return document.querySelector("[data-testid=media-quality]")?.textContent === "HD ready"', 15000);

    await press(session, 'ArrowRight');
    assert.equal(await text(session, 'media-position'), '2 / 3');
    await press(session, '+');
    await press(session, '+');
    assert.equal(await text(session, 'media-zoom'), '225%');
    await session.waitFor('return document.querySelector("[data-testid=media-quality]")?.textContent === "HD ready"', 15000);
    await press(session, '0');
    await sleep(400);
    await saveShot(session, 'viewer-image');

    await session.execute('document.querySelector("[aria-label=Download]").click()');
    const images = join(home, 'Downloads', 'Driftwell', 'Images');
    for (let i = 0; i < 100 && !(existsSync(images) && readdirSync(images).some((f) => f.endsWith('.jpg') && !f.includes('.part'))); i++) await sleep(100);
    assert.ok(readdirSync(images).includes('driftwell_g_100_2_pic2.jpg'), readdirSync(images).join(','));

    await press(session, 'ArrowRight');
    await session.waitFor('return !!document.querySelector("video")?.src');
    await session.execute('const v = document.querySelector("video"); v.muted = true; v.play();');
    await session.waitFor('const v = document.querySelector("video"); return !!v && v.currentTime > 0 && !v.paused', 15000);
    await saveShot(session, 'viewer-video');

    await press(session, 'Escape');
    await session.waitFor('return !document.querySelector("[role=dialog][aria-label=\'Media viewer\']")');
  } finally {
    await app.close();
  }
});
