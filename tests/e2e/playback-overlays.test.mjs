// Videos play in the real host, and overlays hide what lies beneath them
// (the end-to-end runs draw no backdrop blur: compositing is off).
//  - the viewer plays a WebM (its time advances and two screenshots of its
//    picture differ) and a VP8 stand-in (time advances), started by Space;
//  - the video feed plays its first slide the same way;
//  - the viewer's layer leaves nothing of the page legible, light and dark;
//  - a quote link's hover card is opaque.
// Screenshots: the viewer (image, video) light and dark at 1400x900 and
// 800x600, the video feed, the quote card.
//
//   DW_TEST_BUILD=build/test xvfb-run -a node --test tests/e2e/playback-overlays.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { appOrigin, homeWithSettings, launchApp, runInPage, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import { brightest, decodePng, differingPixels } from './png.mjs';

const fixture = fixtureForFile();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const basePort = Number(process.env.DW_FIXTURE_BASE_PORT || 28100);
const imageHost = `http://127.0.0.1:${basePort + 2}`;
const homeWith = (settings) => homeWithSettings({ defaultsRevision: 2, ...settings });
const inPage = (session, body) => runInPage(session, ['__DW_TEST_LIBRARY__.stores'], body);
const press = (session, key) =>
  session.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: ${JSON.stringify(key)}, bubbles: true, cancelable: true }))`);
const shot = async (session, name) => decodePng(readFileSync(await saveShot(session, name)));
const rectOf = (session, selector) =>
  session.execute(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };`);
const videoTime = (session, selector) => session.execute(`const v = document.querySelector(${JSON.stringify(selector)}); return v ? v.currentTime : -1`);

/**
 * Waits until the video plays. Under Xvfb the web view's media pipeline now and
 * then stalls at the very start (time stuck near 0, not paused, no error); a
 * user's second press of play gets it going, so that is tried once.
 */
async function startedPlaying(session, selector) {
  const el = `document.querySelector(${JSON.stringify(selector)})`;
  const playing = `const v = ${el}; return !!v && v.currentTime > 0.2 && !v.paused && !v.error`;
  try {
    await session.waitFor(playing, { timeout: 12000 });
  } catch {
    const state = await session.execute(`const v = ${el}; return v && { t: v.currentTime, paused: v.paused, error: v.error && v.error.code, ready: v.readyState, network: v.networkState }`);
    console.log(`${selector}: not playing after 12 s (${JSON.stringify(state)}); pressing play again`);
    await session.execute(`const v = ${el}; v.pause(); v.currentTime = 0; Promise.resolve(v.play()).catch(() => {});`);
    await session.waitFor(playing, { timeout: 15000 });
  }
}

/** Plays as a user would have it play: time goes on, and the picture a second later is another. */
async function provePlaying(session, selector, name, { pictureChanges = true } = {}) {
  await startedPlaying(session, selector);
  const t1 = await videoTime(session, selector);
  const r = await rectOf(session, selector);
  // The middle of the picture, clear of the controls along its edges.
  const middle = { x: r.x + Math.round(r.width / 4), y: r.y + Math.round(r.height / 4), width: Math.round(r.width / 2), height: Math.round(r.height / 2) };
  // A screenshot can come from a frame the web view painted a moment earlier: three tries at a pair.
  let changed = 0;
  for (let i = 0; i < 3 && changed <= (middle.width * middle.height) / 20; i++) {
    const a = await shot(session, `${name}-a`);
    await sleep(1100);
    const b = await shot(session, `${name}-b`);
    changed = differingPixels(a, b, middle);
    if (!pictureChanges) break;
  }
  const t2 = await videoTime(session, selector);
  assert.ok(t2 !== t1, `${name}: time went on (${t1} -> ${t2})`);
  if (pictureChanges) assert.ok(changed > (middle.width * middle.height) / 20, `${name}: the picture changed (${changed} pixels)`);
}

const item = (tim, ext, type) => ({
  url: `${imageHost}/g/${tim}${ext}`, thumbnailUrl: `${imageHost}/g/${tim}s.jpg`, type,
  post: { no: tim % 1000, resto: 100, ext, time: 1700000000 }, boardId: 'g', filename: `pic${tim % 1000}`, width: 640, height: 360, fileSize: 123456,
});

for (const theme of ['dark', 'light']) {
  test(`viewer (${theme}): the layer hides the page; Space plays a WebM whose picture moves, and a VP8 file`, async () => {
    const { session, close } = await launchApp({ home: homeWith({ theme }) });
    try {
      await session.waitFor('return document.querySelector("main")?.innerText.includes("Boards")', { timeout: 30000 });
      await inPage(session, `async (s) => s.mediaViewer.getState().openMedia(${JSON.stringify([
        item(1700000000001, '.jpg', 'image'),
        item(1700000000007, '.webm', 'video'),
        item(1700000000017, '.mp4', 'video'),
      ])}, 0)`);
      await session.waitFor('return document.querySelector("[data-testid=media-quality]")?.textContent === "HD ready"', 15000);
      await sleep(400);
      // The sidebar lies under the layer, left of the picture: none of its icons and text may show through.
      const image = await shot(session, `viewer-image-${theme}`);
      const under = await session.execute('return { x: 0, y: 70, width: Math.floor(innerWidth * 0.05) - 2, height: innerHeight - 180 }');
      assert.ok(brightest(image, under) <= 2, `the page beneath shows through (${brightest(image, under)})`);

      await press(session, 'ArrowRight');
      await session.waitFor('return !!document.querySelector("video")?.src');
      await press(session, ' ');
      await provePlaying(session, 'video', `viewer-video-${theme}`);

      await press(session, 'ArrowRight');
      await session.waitFor('return /\\.mp4$/.test(document.querySelector("video")?.src ?? "")');
      await press(session, ' ');
      await provePlaying(session, 'video', `viewer-vp8-${theme}`, { pictureChanges: false });
      // A second long: it loops, starting again from the beginning and going on from there.
      await session.execute('const v = document.querySelector("video"); window.__dwRestarted = false; v.addEventListener("seeked", () => { if (v.currentTime < 0.1) window.__dwRestarted = true; });');
      await session.waitFor('return window.__dwRestarted && document.querySelector("video").currentTime > 0.2', { timeout: 8000 });

      await session.cmd('POST', '/window/rect', { width: 800, height: 600 });
      await session.waitFor('return window.innerWidth <= 800');
      await press(session, 'ArrowLeft');
      await sleep(600);
      await saveShot(session, `viewer-video-800x600-${theme}`);
      await session.execute('document.querySelector("[aria-label=\'Save to collection\']").click()');
      await sleep(300);
      await saveShot(session, `viewer-collection-menu-800x600-${theme}`);
    } finally {
      await close();
    }
  });
}

test('video feed: the first slide plays, its time going on and its picture moving', async () => {
  // Autoplay off, so the click is what starts it: with autoplay on, a click
  // that comes after the slide has started would pause it.
  const { session, close } = await launchApp({ home: homeWith({ theme: 'dark', showNsfw: false, autoplayVideos: false }) });
  try {
    await session.execute(`history.pushState(null, '', '/video'); window.dispatchEvent(new PopStateEvent('popstate'));`);
    await session.waitFor('const v = document.querySelector("[data-slide=\\"0\\"] video"); return !!v && !!v.src', { timeout: 40000 });
    const src = await session.execute('return document.querySelector("[data-slide=\\"0\\"] video").src');
    await session.click(await session.find('[data-slide="0"] [data-feed-player]'));
    await provePlaying(session, '[data-slide="0"] video', 'video-feed-playing', { pictureChanges: /\.webm/i.test(src) });
  } finally {
    await close();
  }
});

test('quote card: opaque over the thread, light and dark', async () => {
  for (const theme of ['light', 'dark']) {
    const { session, close } = await launchApp({ home: homeWith({ theme }) });
    try {
      await session.get(`${appOrigin}/board/g/thread/100070054`);
      await session.waitFor('return document.querySelectorAll("[id^=p]").length > 5', { timeout: 40000 });
      await session.execute(`
        const link = [...document.querySelectorAll('.comment-content button')].find((b) => b.textContent.startsWith('>>'));
        link.scrollIntoView({ block: 'center' });
        link.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));`);
      await session.waitFor('return !!document.querySelector("[data-quote-preview]")', { timeout: 5000 });
      const alpha = await session.execute(`
        // Any colour syntax: rgba(r, g, b, a), or a space-separated form with "/ a".
        const c = getComputedStyle(document.querySelector('[data-quote-preview]')).backgroundColor;
        const slash = /\\/\\s*([\\d.]+%?)\\s*\\)$/.exec(c);
        const comma = /^rgba\\([^,]+,[^,]+,[^,]+,\\s*([\\d.]+)\\)$/.exec(c);
        const a = slash?.[1] ?? comma?.[1];
        return a === undefined ? 1 : a.endsWith('%') ? parseFloat(a) / 100 : Number(a);`);
      assert.equal(alpha, 1, `${theme}: the card's background is opaque`);
      await saveShot(session, `quote-card-${theme}`);
    } finally {
      await close();
    }
  }
});
