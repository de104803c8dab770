// The sidebar at the window's minimum size (800 by 600), with the Library group
// open, at the default font scale and at 1.5: every link, button and text box
// of it can be brought into view by the user (scrolling only what scrolls) and
// is the element under the pointer there; the source names are not cut off.
// Saves screenshots of both forms at that size.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { atSmallestWindow, launchApp, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Answers the sidebar's controls that the user cannot reach: ones revealed only
// by scrolling a box that does not scroll for the user (overflow hidden or
// clip), or left outside the window, or covered by something else.
const UNREACHABLE = `
  const aside = document.querySelector('[data-testid=sidebar]');
  const boxes = [document.scrollingElement, aside, ...aside.querySelectorAll('*')];
  const name = (el) => (el.getAttribute('title') || el.getAttribute('aria-label') || el.getAttribute('placeholder') || el.textContent).trim().slice(0, 40);
  const bad = [];
  for (const el of aside.querySelectorAll('a, button, input')) {
    for (const b of boxes) { b.scrollTop = 0; b.scrollLeft = 0; }
    el.scrollIntoView({ block: 'center', inline: 'nearest' });
    let clippedBy = null;
    for (let p = el.parentElement; p; p = p.parentElement) {
      const style = getComputedStyle(p);
      const fixedY = style.overflowY === 'hidden' || style.overflowY === 'clip';
      const fixedX = style.overflowX === 'hidden' || style.overflowX === 'clip';
      if ((fixedY && p.scrollTop > 0) || (fixedX && p.scrollLeft > 0)) { clippedBy = p; break; }
    }
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    const inWindow = x >= 0 && y >= 0 && x < innerWidth && y < innerHeight;
    const hit = inWindow ? document.elementFromPoint(x, y) : null;
    if (clippedBy || !hit || !(hit === el || el.contains(hit))) bad.push(name(el) + (clippedBy ? ' (clipped)' : inWindow ? ' (covered)' : ' (outside)'));
  }
  for (const b of boxes) { b.scrollTop = 0; b.scrollLeft = 0; }
  return bad;
`;

// Names that overflow their button or are broken inside a word (each word,
// split at blanks and the break after a slash, must sit on one line).
const CUT_SOURCE_NAMES = `
  const cut = [];
  for (const n of document.querySelectorAll('[data-testid=source-name]')) {
    const button = n.closest('button');
    let broken = false;
    const text = n.firstChild;
    let start = 0;
    for (const word of text.data.split(/[\\s\\u200b]/)) {
      const range = document.createRange();
      range.setStart(text, start);
      range.setEnd(text, start + word.length);
      const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      if (word && lines.size > 1) broken = true;
      start += word.length + 1;
    }
    if (broken || n.scrollWidth > n.clientWidth + 1 || button.scrollWidth > button.clientWidth + 1) cut.push(text.data);
  }
  return cut;
`;

// The board list draws only the rows in view: it is checked a page at a time,
// from the top to the end, so that every row of it is met.
async function unreachableOnEveryPage(session) {
  const bad = new Set();
  const PAGE = 'const a = document.querySelector("[data-testid=sidebar-boards]"); const page = Math.max(1, a.clientHeight - 20);';
  const pages = await session.execute(`${PAGE} return Math.ceil(a.scrollHeight / page)`);
  for (let p = 0; p <= pages; p++) {
    await session.execute(`${PAGE} a.scrollTop = arguments[0] * page; return true`, p);
    await sleep(150);
    for (const name of await session.execute(UNREACHABLE)) bad.add(name);
  }
  return [...bad];
}

test('every control of the sidebar is reachable at 800 by 600, at font scale 1 and 1.5, in both forms', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await atSmallestWindow(session);
    await session.waitFor('return window.__DW_TEST_FRAME__ && window.__DW_TEST_FRAME__.settings.getState().hasHydrated');
    await session.waitFor('const a = document.querySelector("[data-testid=sidebar-boards]"); return !!a && Number(a.dataset.rows) > 10');
    // NSFW on: all six sources in the grid and the longest board list.
    await session.click(await session.find('[title="Toggle NSFW visibility"]'));
    await session.waitFor('return document.querySelectorAll("[data-testid=source-name]").length === 6');
    await session.click(await session.find('[data-testid=sidebar] button[aria-expanded="false"]'));
    await session.waitFor('return !!document.querySelector("[data-testid=sidebar] a[href=\\"/collections\\"]")');

    for (const scale of [1, 1.5]) {
      await session.execute('window.__DW_TEST_FRAME__.settings.getState().setFontScale(arguments[0]); return true', scale);
      await sleep(400);
      assert.deepEqual(await unreachableOnEveryPage(session), [], `expanded, font scale ${scale}`);
      assert.deepEqual(await session.execute(CUT_SOURCE_NAMES), [], `source names, font scale ${scale}`);
      await saveShot(session, `sidebar-800x600-scale${scale * 100}`);

      await session.click(await session.find('[title="Collapse sidebar"]'));
      await session.waitFor('return document.querySelector("[data-testid=sidebar]").dataset.collapsed === "true"');
      await sleep(400);
      assert.deepEqual(await session.execute(UNREACHABLE), [], `collapsed, font scale ${scale}`);
      await saveShot(session, `sidebar-collapsed-800x600-scale${scale * 100}`);
      await session.click(await session.find('[title="Expand sidebar"]'));
      await session.waitFor('return document.querySelector("[data-testid=sidebar]").dataset.collapsed === "false"');
    }
    assert.ok(await session.execute('return !!document.querySelector("[data-testid=sidebar] a[href=\\"/collections\\"]")'), 'the Library group is still open');
  } finally {
    await app.close();
  }
});
