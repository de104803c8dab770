// The thread pane beside the catalog at every text scale the settings allow,
// from the minimum window (800 by 600) up, with the thread map and the scroll
// buttons on: nothing of the pane's own overlaps (the header, the map, the
// scroll buttons and the posts), at the top of the list and scrolled; no
// comment is squeezed beside its thumbnail; the
// header leaves the list most of the pane; the list's scroll bar is the 12 px
// one of its style. Screenshots of each case, the measured one (1200x800 at
// 1.5) light and dark.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithSettings, launchApp, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

// No update banner over the pane's lower corner.
const fixture = fixtureForFile({ updateBanner: false });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What overlaps what in the thread pane, and the header's share of its height.
const OVERLAPS = `
  const box = (el) => el && el.getBoundingClientRect();
  const meet = (a, b) => !!a && !!b && a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
  const pane = box(document.querySelector('[data-testid=thread-pane]'));
  const headerEl = document.querySelector('[data-testid=thread-header]');
  const header = headerEl.dataset.visible === 'true' ? box(headerEl) : null;
  const map = box(document.querySelector('[data-testid=thread-minimap] [title="Thread map"]'));
  const buttons = box(document.querySelector('[data-testid=scroll-buttons]'));
  const bad = [];
  if (!map && arguments[0]) bad.push('no thread map');
  if (!buttons) bad.push('no scroll buttons');
  if (meet(map, header)) bad.push('map over header');
  if (meet(buttons, header)) bad.push('buttons over header');
  if (meet(map, buttons)) bad.push('map over buttons');
  for (const [name, r] of [['map', map], ['buttons', buttons]]) {
    if (r && (r.left < pane.left || r.right > pane.right || r.top < pane.top || r.bottom > pane.bottom)) bad.push(name + ' outside the pane');
  }
  document.querySelectorAll('[data-testid=thread-rows] article').forEach((el) => {
    const r = box(el);
    if (r.bottom <= pane.top || r.top >= pane.bottom) return;
    if (meet(map, r)) bad.push('map over No.' + el.dataset.postNo);
    if (meet(buttons, r)) bad.push('buttons over No.' + el.dataset.postNo);
  });
  // A comment beside its thumbnail keeps room for words, not a letter a line.
  const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
  document.querySelectorAll('[data-testid=thread-rows] article .comment-content').forEach((el) => {
    const r = box(el);
    const room = Math.min(8 * rem, box(el.closest('article')).width - 2 * rem);
    if (r.bottom > pane.top && r.top < pane.bottom && r.width < room) bad.push('comment of No.' + el.closest('article').dataset.postNo + ' squeezed to ' + Math.round(r.width) + ' px');
  });
  const list = document.querySelector('[data-testid=thread-scroll]');
  return { bad, headerShare: header ? Math.round((header.height / pane.height) * 100) : 0, scrollBar: list.offsetWidth - list.clientWidth };
`;

// Waits (bounded) until the header, the thread map and the scroll buttons
// stand still: on a busy machine the header's folding and the map's placing
// may still be under way when the posts are first there.
const GEOMETRY = `
  const r = (s) => { const e = document.querySelector(s); if (!e) return null; const b = e.getBoundingClientRect(); return [b.x, b.y, b.width, b.height].map(Math.round).join(','); };
  return [r('[data-testid=thread-header]'), r('[data-testid=thread-minimap] [title="Thread map"]'), r('[data-testid=scroll-buttons]')].join('|');`;
async function settledLayout(session, timeout = 5000) {
  let last = await session.execute(GEOMETRY);
  for (const end = Date.now() + timeout; Date.now() < end; ) {
    await sleep(250);
    const now = await session.execute(GEOMETRY);
    if (now === last) return;
    last = now;
  }
}

// Scrolls the list down in small steps, as a wheel would, so the header hides.
const SCROLL_LIST = `
  const [by, done] = arguments;
  const list = document.querySelector('[data-testid=thread-scroll]');
  const end = list.scrollTop + by;
  const step = () => {
    if (list.scrollTop >= end - 1) return setTimeout(() => done(list.scrollTop), 500);
    list.scrollTop += 30;
    setTimeout(step, 20);
  };
  step();
`;

const CASES = [
  { width: 1200, height: 800, scale: 1.5, themes: ['light', 'dark'] },
  { width: 1200, height: 800, scale: 0.8, themes: ['light'] },
  { width: 1400, height: 900, scale: 1, themes: ['light'] },
  { width: 800, height: 600, scale: 1, themes: ['light'] },
  { width: 800, height: 600, scale: 1.5, themes: ['dark'] },
];

for (const { width, height, scale, themes } of CASES) {
  for (const theme of themes) {
    test(`nothing overlaps in the thread pane at ${width}x${height}, font scale ${scale} (${theme})`, async () => {
      const settings = { theme, fontScale: scale, showThreadMinimap: true, showThreadScrollButtons: true };
      const app = await launchApp({ home: homeWithSettings(settings) });
      try {
        const { session } = app;
        await session.setWindowRect({ width, height });
        await session.waitFor(`return innerWidth <= ${width} && innerHeight <= ${height}`);
        await session.get(`${appOrigin}/board/g/thread/100050000`);
        await session.waitFor('return document.querySelectorAll("[data-testid=thread-rows] article").length >= 2', { timeout: 30000 });
        await session.waitFor('return !!document.querySelector("[data-testid=thread-minimap]") && !!document.querySelector("[data-testid=scroll-buttons]")');
        await sleep(600);
        await settledLayout(session);
        const name = `thread-fit-${width}x${height}-scale${scale * 100}-${theme}`;
        await saveShot(session, name);
        // In the shortest pane at 1.5 the header leaves the map no room of its own: it gives way.
        const mapFits = !(height === 600 && scale === 1.5);
        const top = await session.execute(OVERLAPS, mapFits);
        assert.deepEqual(top.bad, [], 'at the top of the list');
        assert.equal(top.scrollBar, 12, "the list's scroll bar");
        // The narrowest case (a pane of some 190 px at 1.5) only has to fit; the others leave the list room.
        if (width > 800 || scale === 1) assert.ok(top.headerShare <= 50, `the header takes ${top.headerShare} % of the pane`);
        await session.executeAsync(SCROLL_LIST, 900);
        await session.waitFor('return document.querySelector("[data-testid=thread-header]").dataset.visible === "false"');
        await sleep(400);
        assert.deepEqual((await session.execute(OVERLAPS, mapFits)).bad, [], 'scrolled, with the header hidden');
        await saveShot(session, `${name}-scrolled`);
      } finally {
        await app.close();
      }
    });
  }
}
