// How a board's panes share the window, at the minimum window (800 by 600)
// and at 1400 by 900, at font scale 1 and 1.5, light and dark: with no thread
// open the catalog takes the whole width and no placeholder is drawn; with a
// thread open the thread keeps at least 420 px and the catalog 320 px (times
// the font scale above 1), the sidebar folding first and the thread taking the
// catalog's place when both still do not fit, with "Back to catalog" leading
// back to the catalog at its scroll position. Nothing scrolls sideways, the
// sidebar's board list has room, its entries are not covered, and "Jump to
// first unread" lies whole inside the thread pane. A press just beside the
// divider drags it and selects no text. Screenshots of every case.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithStores, launchApp, saveShot, withStores } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile({ updateBanner: false });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const THREAD = 100050000;

// A visit that read only the opening post: the thread offers "Jump to first unread".
const readOnlyTheOp = (session) =>
  withStores(
    session,
    `({ history }) => {
      history.setState({ entries: [{ id: 'g/${THREAD}', boardId: 'g', threadNo: ${THREAD}, lastPostNo: ${THREAD}, totalPosts: 1, timestamp: Date.now() - 60000, title: 'seen', lastReadPostNo: ${THREAD} }] });
      return true;
    }`,
  );

// What the panes measure, and what is wrong with them whatever the mode.
const PANES = `
  const q = (s) => document.querySelector(s);
  const box = (el) => (el ? el.getBoundingClientRect() : null);
  const layout = q('[data-testid=board-layout]');
  const catalog = q('[data-testid=catalog-pane]');
  const thread = q('[data-testid=thread-pane]');
  const sidebar = q('[data-testid=sidebar]');
  const bad = [];
  // Nothing scrolls sideways: not the page, not its main area, not a pane.
  if (document.scrollingElement.scrollWidth > innerWidth) bad.push('the page scrolls sideways');
  for (const el of [q('main'), catalog, thread, q('[data-testid=thread-scroll]')]) {
    if (el && getComputedStyle(el).visibility !== 'hidden' && el.scrollWidth > el.clientWidth + 1) bad.push((el.dataset.testid || el.tagName) + ' scrolls sideways by ' + (el.scrollWidth - el.clientWidth));
  }
  const catalogShown = !!catalog && getComputedStyle(catalog).visibility !== 'hidden';
  return {
    mode: layout.dataset.panes,
    layout: box(layout).width,
    catalog: catalogShown ? box(catalog).width : 0,
    thread: thread ? box(thread).width : 0,
    placeholder: !!q('[data-testid=thread-placeholder]') || document.body.textContent.includes('Select a thread'),
    separator: !!q('[data-testid=pane-separator]'),
    sidebarCollapsed: sidebar.dataset.collapsed,
    rem: parseFloat(getComputedStyle(document.documentElement).fontSize),
    bad,
  };
`;

// The expanded sidebar: its board list has room for rows, and each entry of
// the navigation can be brought into view and is the element under the pointer.
const SIDEBAR = `
  const aside = document.querySelector('[data-testid=sidebar]');
  if (aside.dataset.collapsed === 'true') return { rows: null, bad: [] };
  const list = aside.querySelector('[data-testid=sidebar-boards]');
  const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
  const bad = [];
  for (const el of aside.querySelectorAll('nav a, [data-testid=sidebar-middle] > div > a')) {
    el.scrollIntoView({ block: 'nearest' });
    const r = el.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (!hit || !(hit === el || el.contains(hit))) bad.push(el.textContent.trim() + ' covered');
  }
  aside.querySelector('[data-testid=sidebar-middle]').scrollTop = 0;
  return { rows: list.clientHeight / rem, bad };
`;

// "Jump to first unread" lies whole inside the thread pane, its text not cut.
const UNREAD_BUTTON = `
  const b = [...document.querySelectorAll('[data-testid=thread-pane] button')].find((e) => e.textContent.startsWith('Jump to first unread'));
  if (!b) return 'missing';
  const r = b.getBoundingClientRect();
  const pane = document.querySelector('[data-testid=thread-pane]').getBoundingClientRect();
  if (r.left < pane.left - 0.5 || r.right > pane.right + 0.5) return 'outside the pane: ' + Math.round(r.left) + '..' + Math.round(r.right) + ' of ' + Math.round(pane.left) + '..' + Math.round(pane.right);
  if (b.scrollWidth > b.clientWidth + 1) return 'text cut';
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return hit && (hit === b || b.contains(hit)) ? 'ok' : 'covered';
`;

const OPEN_THREAD = `
  const card = document.querySelector('[data-testid=catalog-pane] [data-testid=thread-card][href$="/thread/${THREAD}"]');
  if (!card) return false;
  card.click();
  return true;
`;

const CASES = [
  { width: 800, height: 600, scale: 1, mode: 'thread' },
  { width: 800, height: 600, scale: 1.5, mode: 'thread' },
  { width: 1400, height: 900, scale: 1, mode: 'split', sidebar: 'false' },
  { width: 1400, height: 900, scale: 1.5, mode: 'split', sidebar: 'true' },
];

for (const theme of ['light', 'dark']) {
  test(`the panes give way as the window and the text ask, nothing cut off or scrolling sideways (${theme})`, async () => {
    const home = homeWithStores({ 'driftwell-settings-v1': { theme } });
    const app = await launchApp({ home });
    try {
      const { session } = app;
      for (const { width, height, scale, mode, sidebar } of CASES) {
        const name = `${width}x${height}-scale${scale * 100}-${theme}`;
        await session.setWindowRect({ width, height });
        await session.waitFor(`return innerWidth <= ${width} && innerHeight <= ${height} && innerWidth > ${width - 40}`);
        await session.get(`${appOrigin}/board/g`);
        await session.waitFor('return !!window.__DW_TEST_FRAME__ && window.__DW_TEST_FRAME__.settings.getState().hasHydrated');
        await session.execute('window.__DW_TEST_FRAME__.settings.getState().setFontScale(arguments[0]); return true', scale);
        await session.waitFor('return document.querySelectorAll("[data-testid=catalog-pane] [data-testid=thread-card]").length >= 20', { timeout: 30000 });
        await sleep(500);

        const alone = await session.execute(PANES);
        await saveShot(session, `panes-catalog-${name}`);
        assert.equal(alone.mode, 'catalog', `${name}: no thread open`);
        assert.equal(alone.placeholder, false, `${name}: no placeholder`);
        assert.equal(alone.separator, false, `${name}: no divider without a thread`);
        assert.ok(Math.abs(alone.catalog - alone.layout) <= 1, `${name}: the catalog takes the width (${alone.catalog} of ${alone.layout})`);
        assert.deepEqual(alone.bad, [], `${name}: catalog alone`);
        const side = await session.execute(SIDEBAR);
        if (side.rows !== null) assert.ok(side.rows >= 6, `${name}: the board list is ${side.rows} rem high`);
        assert.deepEqual(side.bad, [], `${name}: sidebar entries`);

        // Scrolled a way down, then a thread opens from the catalog.
        await session.execute('document.querySelector("[data-testid=catalog-pane]").scrollTop = 700; return true');
        await sleep(300);
        const scrolled = await session.execute('return document.querySelector("[data-testid=catalog-pane]").scrollTop');
        assert.ok(scrolled > 100, `${name}: the catalog scrolls`);
        await readOnlyTheOp(session);
        assert.ok(await session.execute(OPEN_THREAD), `${name}: the thread's card`);
        await session.waitFor('return document.querySelectorAll("[data-testid=thread-rows] article").length >= 2', { timeout: 30000 });
        await sleep(600);
        const open = await session.execute(PANES);
        await saveShot(session, `panes-thread-${name}`);
        const s = Math.max(1, open.rem / 16);
        assert.equal(open.mode, mode, `${name}: the layout with a thread open`);
        assert.deepEqual(open.bad, [], `${name}: thread open`);
        assert.ok(open.thread >= 420 * s, `${name}: the thread pane is ${open.thread} px`);
        if (mode === 'split') {
          assert.ok(open.catalog >= 320 * s, `${name}: the catalog pane is ${open.catalog} px`);
          assert.equal(open.sidebarCollapsed, sidebar, `${name}: the sidebar`);
        } else {
          assert.equal(open.catalog, 0, `${name}: the catalog is out of sight`);
          assert.ok(Math.abs(open.thread - open.layout) <= 1, `${name}: the thread takes the width`);
        }
        assert.equal(await session.execute(UNREAD_BUTTON), 'ok', `${name}: "Jump to first unread"`);

        if (mode === 'thread') {
          await session.click(await session.find('[data-testid=back-to-catalog]'));
          await session.waitFor('return document.querySelector("[data-testid=board-layout]").dataset.panes === "catalog"');
          assert.equal(await session.execute('return document.querySelector("[data-testid=catalog-pane]").scrollTop'), scrolled, `${name}: the catalog kept its scroll`);
          assert.equal(await session.execute('return location.pathname'), '/board/g');
        }
      }
    } finally {
      await app.close();
    }
  });
}

// Presses just beside the divider (one pixel off each side), drags across the
// page and releases: the divider moves, and no text is selected.
const POINT_BESIDE = `
  const r = document.querySelector('[data-testid=pane-separator]').getBoundingClientRect();
  return arguments[0] === 'left' ? [Math.floor(r.left) - 1, Math.round(r.top + r.height / 3)] : [Math.ceil(r.right), Math.round(r.top + r.height / 3)];
`;

test('a drag that starts one pixel beside the divider moves it and selects no text; the grip is visible', async () => {
  const app = await launchApp({ home: homeWithStores({ 'driftwell-settings-v1': { theme: 'light' } }) });
  try {
    const { session } = app;
    await session.setWindowRect({ width: 1400, height: 900 });
    await session.waitFor('return innerWidth > 1300');
    await session.get(`${appOrigin}/board/g/thread/${THREAD}`);
    await session.waitFor('return document.querySelectorAll("[data-testid=thread-rows] article").length >= 2', { timeout: 30000 });
    await session.waitFor('return document.querySelectorAll("[data-testid=catalog-pane] [data-testid=thread-card]").length >= 10', { timeout: 30000 });
    const grip = await session.execute(`
      const g = document.querySelector('[data-testid=pane-grip]');
      const r = g.getBoundingClientRect();
      return { height: r.height, colour: getComputedStyle(g).backgroundColor };`);
    assert.ok(grip.height >= 24, `the grip is ${grip.height} px high`);
    assert.ok(!/rgba\(.*, 0\)|transparent/.test(grip.colour), `the grip is drawn (${grip.colour})`);
    for (const [side, dx] of [['right', -200], ['left', 150]]) {
      const before = await session.execute('return document.querySelector("[data-testid=catalog-pane]").getBoundingClientRect().width');
      const [x, y] = await session.execute(POINT_BESIDE, side);
      await session.mouse([
        { type: 'pointerMove', x, y, origin: 'viewport', duration: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerMove', x: x + Math.round(dx / 2), y: y + 150, origin: 'viewport', duration: 60 },
        { type: 'pointerMove', x: x + dx, y: y + 300, origin: 'viewport', duration: 60 },
        { type: 'pointerUp', button: 0 },
      ]);
      await session.releaseActions();
      await sleep(300);
      const after = await session.execute('return { width: document.querySelector("[data-testid=catalog-pane]").getBoundingClientRect().width, selected: String(getSelection()) }');
      await saveShot(session, `panes-drag-beside-${side}`);
      assert.equal(after.selected, '', `pressed ${side} of the divider: no text selected`);
      assert.notEqual(after.width, before, `pressed ${side} of the divider: it moved`);
    }
  } finally {
    await app.close();
  }
});
