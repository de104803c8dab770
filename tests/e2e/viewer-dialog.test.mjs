// The media viewer as a modal dialog in the real host: opened from a
// thumbnail, Tab and Shift+Tab stay among its own controls and Escape gives
// focus back to that thumbnail; a small GIF is drawn at its own size and
// labelled 100% only then; a video is drawn at the size its post announces;
// nothing of the page beneath (the panes' scroll bars) shows through.
//
//   DW_TEST_BUILD=build/test xvfb-run -a node --test tests/e2e/viewer-dialog.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithSettings, launchApp, makeHome, runInPage, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import { decodePng } from './png.mjs';
import { Keys } from './webdriver.mjs';
import { mediaId, mediaSizes } from '../fixtures/media/media.mjs';

const fixture = fixtureForFile({ updateBanner: false });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const basePort = Number(process.env.DW_FIXTURE_BASE_PORT || 28100);
const imageHost = `http://127.0.0.1:${basePort + 2}`;
const TAB = '\uE004';
const THREAD = `${appOrigin}/board/g/thread/100050000`;

// Where focus is: inside the viewer's dialog or not, and what it is.
const FOCUS = `const a = document.activeElement;
  return { inside: !!a && !!a.closest('[role=dialog][aria-label="Media viewer"]'), name: a ? (a.getAttribute('aria-label') || a.title || a.textContent.trim().slice(0, 30) || a.tagName) : null }`;

// Fixture media of the wanted kind and announced size (the fixture makes each file from its id).
function fixtureMedia(ext, wanted) {
  for (let time = 1700000000; time < 1700000100; time++)
    for (let pick = 0; pick < 62; pick++) {
      const tim = mediaId(time, ext, false, pick);
      const size = mediaSizes(tim);
      if (wanted(size)) return { tim, ext, width: size.w, height: size.h };
    }
  throw new Error(`no fixture ${ext} of the wanted size`);
}

async function openThread(session) {
  await session.get(THREAD);
  await session.waitFor('return document.querySelectorAll("[data-testid=thread-rows] article").length >= 2', { timeout: 30000 });
}

test('the viewer keeps focus inside while open and gives it back to the thumbnail that opened it', async () => {
  const app = await launchApp({ home: makeHome('dw-e2e-viewer-focus-') });
  try {
    const { session } = app;
    await session.setWindowRect({ width: 1400, height: 900 });
    await openThread(session);
    const thumb = await session.find('[data-testid=thread-rows] article button[data-media-state]');
    await session.click(thumb);
    await session.waitFor('return !!document.querySelector("[role=dialog][aria-label=\'Media viewer\']")');
    assert.equal(await session.execute('return document.querySelector("[role=dialog][aria-label=\'Media viewer\']").getAttribute("aria-modal")'), 'true');
    await session.waitFor(`return (() => { ${FOCUS} })().inside`);

    // More presses than the viewer has controls: every stop is one of its own, and it comes round.
    const count = await session.execute('return document.querySelectorAll("[role=dialog][aria-label=\'Media viewer\'] button").length');
    const forward = [];
    for (let i = 0; i < count + 3; i++) {
      await session.pressKeys([TAB]);
      forward.push(await session.execute(FOCUS));
    }
    const outside = forward.filter((f) => !f.inside).map((f) => f.name);
    assert.deepEqual(outside, [], 'Tab left the viewer');
    assert.ok(new Set(forward.map((f) => f.name)).size > 5, 'Tab moves between the controls');
    for (let i = 0; i < 6; i++) {
      await session.pressKeys([Keys.SHIFT, TAB]);
      const at = await session.execute(FOCUS);
      assert.ok(at.inside, `Shift+Tab left the viewer for ${at.name}`);
    }
    await saveShot(session, 'viewer-dialog-focus');

    await session.pressKeys([Keys.ESCAPE]);
    await session.waitFor('return !document.querySelector("[role=dialog][aria-label=\'Media viewer\']")');
    const back = await session.execute(`
      const thumb = document.querySelector('[data-testid=thread-rows] article button[data-media-state]');
      return { same: document.activeElement === thumb, page: getComputedStyle(document.querySelector('[data-page-root]')).visibility }`);
    assert.deepEqual(back, { same: true, page: 'visible' }, 'focus back on the thumbnail, the page shown again');
  } finally {
    await app.close();
  }
});

test('a small GIF is drawn at its own size and labelled 100%; a video at the size its post announces', async () => {
  const app = await launchApp({ home: makeHome('dw-e2e-viewer-size-') });
  try {
    const { session } = app;
    await session.setWindowRect({ width: 1400, height: 900 });
    await openThread(session);
    const gif = fixtureMedia('.gif', (s) => s.w > 400 && s.w < 520 && s.h < 320);
    const webm = fixtureMedia('.webm', (s) => s.w === 640 && s.h === 360);
    const big = fixtureMedia('.jpg', (s) => s.h > 775 && s.w < 900);
    await runInPage(session, ['__DW_TEST_LIBRARY__.stores'], `async (s, list, base) => {
      s.mediaViewer.getState().openMedia(list.map((m) => ({
        url: base + '/g/' + m.tim + m.ext, thumbnailUrl: base + '/g/' + m.tim + 's.jpg', type: m.type,
        post: { no: 7, resto: 100, ext: m.ext, tim: m.tim, w: m.width, h: m.height }, boardId: 'g', filename: 'f' + m.ext, width: m.width, height: m.height,
      })), 0);
    }`, [{ ...gif, type: 'gif' }, { ...webm, type: 'video' }, { ...big, type: 'image' }], imageHost);
    await session.waitFor('return document.querySelector("[data-testid=media-quality]")?.textContent === "HD ready"', { timeout: 15000 });
    await sleep(400);
    const drawnGif = await session.execute(`const r = document.querySelector('[data-testid=media-full]').getBoundingClientRect();
      return { width: Math.round(r.width), height: Math.round(r.height), zoom: document.querySelector('[data-testid=media-zoom]').textContent }`);
    assert.deepEqual(drawnGif, { width: gif.width, height: gif.height, zoom: '100%' });
    await saveShot(session, 'viewer-dialog-gif');

    await session.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }))`);
    await session.waitFor('const v = document.querySelector("video"); return !!v && v.videoWidth > 0', { timeout: 15000 });
    const drawnVideo = await session.execute(`const r = document.querySelector('video').getBoundingClientRect(); return [Math.round(r.width), Math.round(r.height)]`);
    assert.deepEqual(drawnVideo, [640, 360]);
    await saveShot(session, 'viewer-dialog-video');

    // A picture taller than the room is shrunk to fit, and the label says by how much.
    await session.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }))`);
    await session.waitFor('return document.querySelector("[data-testid=media-quality]")?.textContent === "HD ready"', { timeout: 15000 });
    const shrunk = await session.execute(`const r = document.querySelector('[data-testid=media-full]').getBoundingClientRect();
      return { height: Math.round(r.height), room: Math.round(0.85 * innerHeight), zoom: document.querySelector('[data-testid=media-zoom]').textContent }`);
    assert.equal(shrunk.height, shrunk.room);
    assert.equal(shrunk.zoom, `${Math.round((shrunk.room / big.height) * 100)}%`);
  } finally {
    await app.close();
  }
});

test("nothing of the page beneath shows through the viewer, the panes' scroll bars included", async () => {
  const app = await launchApp({ home: makeHome('dw-e2e-viewer-cover-') });
  try {
    const { session } = app;
    await session.setWindowRect({ width: 1400, height: 900 });
    await openThread(session);
    await sleep(500);
    // The panes that scroll, and the strip along their right edge where their scroll bars are drawn
    // (some take no room of their own, drawn over the content).
    const bars = await session.execute(`return [...document.querySelectorAll('[data-page-root] *')]
      .filter((el) => el.scrollHeight > el.clientHeight + 1 && el.clientHeight > 200 && ['auto', 'scroll'].includes(getComputedStyle(el).overflowY))
      .map((el) => { const r = el.getBoundingClientRect(); return { x: Math.round(r.right - 12), y: Math.round(r.top), width: 12, height: Math.round(r.height) }; })`);
    assert.ok(bars.length >= 2, `the page has scroll bars to cover (${JSON.stringify(bars)})`);
    const gif = fixtureMedia('.gif', (s) => s.w < 400);
    await runInPage(session, ['__DW_TEST_LIBRARY__.stores'], `async (s, m, base) => {
      s.mediaViewer.getState().openMedia([{ url: base + '/g/' + m.tim + '.gif', thumbnailUrl: base + '/g/' + m.tim + 's.jpg', type: 'gif',
        post: { no: 7, resto: 100, ext: '.gif', tim: m.tim }, boardId: 'g', filename: 'f.gif', width: m.width, height: m.height }], 0);
    }`, gif, imageHost);
    await session.waitFor('return document.querySelector("[data-testid=media-quality]")?.textContent === "HD ready"', { timeout: 15000 });
    await sleep(600);
    // The points of each bar where the viewer draws nothing of its own (its black layer, or one of its
    // bare rows, such as the toolbar's between its buttons): there the screen is black.
    const bare = await session.execute(`const layer = document.querySelector('[role=dialog][aria-label="Media viewer"]');
      const isBare = (el) => el === layer || (!!el && layer.contains(el) && el.tagName === 'DIV' && ![...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()));
      const out = [];
      for (const b of arguments[0]) for (let y = b.y + 2; y < b.y + b.height - 2; y += 4) {
        for (let x = b.x; x < b.x + b.width; x += 2) if (isBare(document.elementFromPoint(x, y))) out.push([x, y]);
      }
      return out`, bars);
    assert.ok(bare.length > 50, `points to look at (${bare.length})`);
    const shot = decodePng(Buffer.from(await session.screenshot()));
    const lit = bare.filter(([x, y]) => [0, 1, 2].some((k) => shot.px[(y * shot.width + x) * shot.channels + k] > 2));
    await saveShot(session, 'viewer-dialog-cover');
    assert.deepEqual(lit.slice(0, 5), [], `${lit.length} of ${bare.length} points show the page beneath (${JSON.stringify(bars)})`);
  } finally {
    await app.close();
  }
});

test("the viewer's toolbar fits an 800x600 window at font scale 1.5: no control or label over another", async () => {
  const app = await launchApp({ home: homeWithSettings({ fontScale: 1.5 }) });
  try {
    const { session } = app;
    await session.setWindowRect({ width: 800, height: 600 });
    await session.waitFor('return innerWidth <= 800');
    await openThread(session);
    const gif = fixtureMedia('.gif', (s) => s.w < 400);
    await runInPage(session, ['__DW_TEST_LIBRARY__.stores'], `async (s, m, base) => {
      const item = (no) => ({ url: base + '/g/' + m.tim + '.gif', thumbnailUrl: base + '/g/' + m.tim + 's.jpg', type: 'gif',
        post: { no, resto: 100, ext: '.gif', tim: m.tim }, boardId: 'g', filename: 'a-long-file-name-of-a-gif', width: m.width, height: m.height, fileSize: 123456 });
      s.mediaViewer.getState().openMedia([item(7), item(8)], 0);
    }`, gif, imageHost);
    await session.waitFor('return document.querySelector("[data-testid=media-quality]")?.textContent === "HD ready"', { timeout: 15000 });
    const overlaps = await session.execute(`
      const line = document.querySelector('[data-testid=media-file-line]');
      const bar = line.parentElement;
      const parts = [...line.children, ...[...bar.children].filter((el) => el !== line)].filter((el) => el.getClientRects().length > 0);
      // What of the file line runs past its box is drawn only where the line does not clip it.
      const clip = getComputedStyle(line).overflowX === 'visible' ? Infinity : line.getBoundingClientRect().right;
      const box = (el) => { const r = el.getBoundingClientRect(); return line.contains(el) ? { left: r.left, right: Math.min(r.right, clip), top: r.top, bottom: r.bottom } : r; };
      const out = [];
      for (let i = 0; i < parts.length; i++) for (let j = i + 1; j < parts.length; j++) {
        const a = box(parts[i]), b = box(parts[j]);
        if (a.right - a.left > 0 && b.right - b.left > 0 && a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
          out.push((parts[i].title || parts[i].textContent.trim()) + ' / ' + (parts[j].title || parts[j].textContent.trim()));
      }
      if (bar.getBoundingClientRect().right > innerWidth + 0.5) out.push('the bar runs past the window');
      return out`);
    await saveShot(session, 'viewer-dialog-toolbar-800x600-scale150');
    assert.deepEqual(overlaps, []);
  } finally {
    await app.close();
  }
});
