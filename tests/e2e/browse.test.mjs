// Board browsing in the real host against the fixture: Home for 4chan (board
// groups) and for another source (one grid), a catalog in each view mode with
// search and sort, dragging the tri-pane separator, a card menu's "Hide ID"
// hiding its thread, and text-only mode asking for no catalog for previews.
// Screenshots: Home (both sources, light theme, 800x600), each catalog mode,
// the tri-pane layout with a thread open.
//
//   flock /tmp/dw-e2e.lock xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test tests/e2e/browse.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { appOrigin, homeWithSettings, launchApp, makeHome, saveShot, storeFile } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const homeWith = homeWithSettings;

function storedSettings(home) {
  return JSON.parse(JSON.parse(readFileSync(storeFile(home), 'utf8'))['driftwell-settings-v1']).state;
}

/** Catalog requests the proxy saw since the last reset. */
async function catalogRequests() {
  const { counts } = await fixture.counts();
  return Object.entries(counts)
    .filter(([k]) => k.includes('/catalog.json'))
    .reduce((n, [, c]) => n + c, 0);
}

const waitForCards = (session, selector = '[data-testid=board-card]', min = 3) =>
  session.waitFor(`return document.querySelectorAll('${selector}').length >= ${min}`, { timeout: 20000 });

const sectionNames = (session) =>
  session.execute(`return [...document.querySelectorAll('[data-testid=home-view] section')].map((s) => s.getAttribute('aria-label'))`);

async function click(session, css) {
  await session.click(await session.find(css));
}

async function dragBy(session, css, dx) {
  const box = await session.execute(`const r = document.querySelector('${css}').getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]`);
  await session.mouse([
    { type: 'pointerMove', x: box[0], y: box[1], origin: 'viewport', duration: 0 },
    { type: 'pointerDown', button: 0 },
    { type: 'pointerMove', x: box[0] + Math.round(dx / 2), y: box[1], origin: 'viewport', duration: 50 },
    { type: 'pointerMove', x: box[0] + dx, y: box[1], origin: 'viewport', duration: 50 },
    { type: 'pointerUp', button: 0 },
  ]);
  await session.releaseActions();
}

async function rightClick(session, css) {
  const box = await session.execute(`const e = document.querySelector('${css}'); e.scrollIntoView({ block: 'center' }); const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]`);
  await session.mouse([
    { type: 'pointerMove', x: box[0], y: box[1], origin: 'viewport', duration: 0 },
    { type: 'pointerDown', button: 2 },
    { type: 'pointerUp', button: 2 },
  ]);
  await session.releaseActions();
}

const shownSubjects = (session) =>
  session.execute(`return [...document.querySelectorAll('[data-testid=catalog-body] [data-thread]:not([hidden])')].map((e) => e.textContent)`);

test('Home for 4chan: favourites, then the board groups, each card with its preview from the catalog', async () => {
  await fixture.post('reset');
  const app = await launchApp();
  try {
    const { session } = app;
    await waitForCards(session, '[data-testid=board-card]', 20);
    const names = await sectionNames(session);
    assert.equal(names[0], 'Favorites');
    for (const group of ['Otaku Culture', 'Video Games', 'Technology']) assert.ok(names.includes(group), `${group} in ${names}`);
    await session.waitFor('return document.querySelectorAll("[data-testid=board-preview] img").length >= 4', { timeout: 20000 });
    assert.ok((await catalogRequests()) > 0, 'previews asked for catalogs');
    await sleep(500);
    await saveShot(session, 'browse-home-4chan');
  } finally {
    await app.close();
  }
});

test('Home for another source: one grid of its boards, no group headings; light theme and 800x600', async () => {
  const home = homeWith({ showNsfw: true, selectedSource: '8kun', theme: 'light', favoriteBoards: [] });
  const app = await launchApp({ home });
  try {
    const { session } = app;
    await waitForCards(session, '[data-testid=board-card]', 9);
    assert.deepEqual(await sectionNames(session), ['Boards']);
    const ids = await session.execute(`return [...document.querySelectorAll('[data-testid=board-card]')].map((c) => c.dataset.board)`);
    assert.deepEqual(ids, ['tech', 'v', 'cooking', 'retro', 'film', 'art', 'b', 'pol', 'late']);
    await session.waitFor('return document.querySelectorAll("[data-testid=board-preview] img").length >= 3', { timeout: 20000 });
    await sleep(500);
    await saveShot(session, 'browse-home-8kun-light');
    await session.cmd('POST', '/window/rect', { width: 800, height: 600 }).catch(() => {});
    await sleep(800);
    await saveShot(session, 'browse-home-800x600');
  } finally {
    await app.close();
  }
});

/** Opens /diy/'s catalog and waits for all its cards (the first screens come first, the rest after they have painted). */
async function openDiyCatalog(session) {
  await session.get(`${appOrigin}/board/diy`);
  await session.waitFor(
    `const n = document.querySelectorAll("[data-testid=thread-card]").length;
    return n >= 100 && document.querySelector("[data-testid=thread-count]")?.textContent === n + " threads"`,
    { timeout: 20000 },
  );
}

test("a board's catalog in each view mode, with search and sort", async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await openDiyCatalog(session);
    const modes = { Grid: 'catalog', Gallery: 'gallery', Large: 'large', List: 'list', Compact: 'compact' };
    for (const [label, mode] of Object.entries(modes)) {
      await click(session, `[role=group] button[aria-label="${label}"]`);
      await session.waitFor(`return document.querySelector('[data-mode]')?.dataset.mode === '${mode}' && document.querySelectorAll('[data-thread]').length >= 100`);
      await sleep(600);
      await saveShot(session, `browse-catalog-${mode}`);
      if (mode === 'list') {
        // Each row is the opening post as a post card, and the row opens its thread.
        assert.ok((await session.execute('return document.querySelectorAll("[data-testid=list-row] > article[data-post-no]").length')) >= 100);
        await session.execute('document.querySelector("[data-testid=list-row] .comment-content").click(); return true');
        await session.waitFor('return location.pathname.startsWith("/board/diy/thread/")');
        await session.waitFor('return !!document.querySelector("[data-testid=thread-rows] [data-post-no]")', { timeout: 20000 });
        await saveShot(session, 'browse-catalog-list-tri-pane');
      }
    }
    const search = await session.find('[data-testid=catalog-header] input');
    await session.sendKeysTo(search, 'Edge:');
    await session.waitFor(`return document.querySelector('[data-testid=thread-count]').textContent === '13 threads'`);
    const bumpOrder = await shownSubjects(session);
    const aFirst = bumpOrder.findIndex((s) => s.includes('Edge: equal replies A')) < bumpOrder.findIndex((s) => s.includes('Edge: equal replies B'));
    await click(session, 'button[aria-label="Sort threads"]');
    await click(session, '[role=option]:nth-child(2)');
    const subjects = await shownSubjects(session);
    assert.equal(subjects.length, 13);
    const a = subjects.findIndex((s) => s.includes('Edge: equal replies A'));
    const b = subjects.findIndex((s) => s.includes('Edge: equal replies B'));
    assert.ok(a >= 0 && b >= 0 && Math.abs(a - b) === 1, `equal reply counts sort together: ${a}, ${b}`);
    assert.equal(a < b, aFirst, 'and keep their catalog order');
    const counts = await session.execute(`return [...document.querySelectorAll('[data-testid=compact-row]:not([hidden]) > span:first-child')].map((e) => Number(/R:(\\d+)/.exec(e.textContent)[1]))`);
    assert.deepEqual(counts, [...counts].sort((x, y) => y - x), 'sorted by replies');
  } finally {
    await app.close();
  }
});

// The grid cards' boxes as drawn: per card its height, the bottom of its
// counts and of its texts' box against its own bottom, and whether its counts
// carry their icon; for every card or the shown ones only.
const gridCardBoxes = (session, shownOnly = false) =>
  session.execute(
    `return [...document.querySelectorAll('[data-mode=catalog] > [data-testid=thread-card]${shownOnly ? ':not([hidden])' : ''}')].map((c) => {
      const r = c.getBoundingClientRect();
      const counts = c.querySelector('[data-testid=reply-count]');
      return { no: c.dataset.thread, height: Math.round(r.height * 4) / 4, countsInside: counts.getBoundingClientRect().bottom <= r.bottom - 8, textsInside: c.lastElementChild.getBoundingClientRect().bottom <= r.bottom, icon: getComputedStyle(counts).backgroundImage.startsWith('url("data:image/svg+xml') };
    })`,
  );

test('grid cards: each as tall as its width makes it, whatever its texts or file, off screen too; a search moves them and changes no size', async () => {
  const app = await launchApp({ home: homeWith({ useTriPaneLayout: false, defaultBoardViewMode: 'catalog' }) });
  try {
    const { session } = app;
    for (const [width, height] of [
      [1400, 900],
      [800, 600],
    ]) {
      await session.setWindowRect({ width, height }).catch(() => {});
      await openDiyCatalog(session);
      await sleep(400);
      const all = await gridCardBoxes(session);
      assert.equal(all.length, 150);
      const heights = new Set(all.map((c) => c.height));
      assert.equal(heights.size, 1, `${width}x${height}: one card height, got ${[...heights]}`);
      assert.ok(all.every((c) => c.countsInside && c.textsInside && c.icon), `${width}x${height}: counts and texts inside every card, with their icons`);
      const search = await session.find('[data-testid=catalog-header] input');
      await session.sendKeysTo(search, 'Edge:');
      await session.waitFor(`return document.querySelector('[data-testid=thread-count]').textContent === '13 threads'`);
      await sleep(300);
      const edges = await gridCardBoxes(session, true);
      assert.equal(edges.length, 13);
      assert.deepEqual(new Set(edges.map((c) => c.height)), heights, 'the cards a search keeps are as tall as before');
      await session.execute(`const i = document.querySelector('[data-testid=catalog-header] input'); Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(i, ''); i.dispatchEvent(new Event('input', { bubbles: true })); return true`);
      await session.waitFor(`return document.querySelector('[data-testid=thread-count]').textContent === '150 threads'`);
      await sleep(300);
      assert.deepEqual(new Set((await gridCardBoxes(session, true)).map((c) => c.height)), heights, 'and every card again');
    }
  } finally {
    await app.close();
  }
});

test('a thread opens beside the catalog, which keeps its scroll; dragging the separator resizes the catalog pane and keeps the width', async () => {
  const home = makeHome();
  const app = await launchApp({ home });
  try {
    const { session } = app;
    // Wide enough that the widest pane still leaves the thread its room.
    await session.setWindowRect({ width: 1400, height: 860 });
    await openDiyCatalog(session);
    // No thread open: the catalog has the whole width, and there is nothing to divide.
    assert.equal(await session.execute('return !!document.querySelector("[data-testid=pane-separator]")'), false);

    await session.execute('document.querySelector("[data-testid=catalog-pane]").scrollTop = 600; return true');
    await sleep(300);
    const scrolled = await session.execute('return document.querySelector("[data-testid=catalog-pane]").scrollTop');
    // A card in view, so that the click itself scrolls nothing.
    await session.execute(`
      const pane = document.querySelector('[data-testid=catalog-pane]').getBoundingClientRect();
      const card = document.elementFromPoint(pane.left + pane.width / 2, pane.top + pane.height / 2).closest('[data-testid=thread-card]');
      card.click();
      return true`);
    await session.waitFor('return location.pathname.includes("/thread/") && !!document.querySelector("[data-testid=thread-pane]")');
    assert.equal(await session.execute('return document.querySelector("[data-testid=catalog-pane]").scrollTop'), scrolled, 'catalog kept its scroll');
    assert.equal(await session.execute('return document.querySelector("[data-testid=catalog-pane]").getBoundingClientRect().width'), 480);

    await dragBy(session, '[data-testid=pane-separator]', 120);
    await session.waitFor('return document.querySelector("[data-testid=catalog-pane]").getBoundingClientRect().width === 600');
    assert.equal(await session.execute('return document.body.style.getPropertyValue("-webkit-user-select")'), '', 'text selection is back');
    await dragBy(session, '[data-testid=pane-separator]', 300);
    await session.waitFor('return document.querySelector("[data-testid=catalog-pane]").getBoundingClientRect().width === 720');
    for (let i = 0; i < 50 && storedSettings(home).catalogPaneWidth !== 720; i++) await sleep(100);
    assert.equal(storedSettings(home).catalogPaneWidth, 720);
    await sleep(500);
    await saveShot(session, 'browse-tri-pane');

    // In the smallest window the two cannot both have their room: the thread takes the catalog's place.
    await session.setWindowRect({ width: 800, height: 600 });
    await session.waitFor('return window.innerWidth <= 800');
    await session.waitFor('return document.querySelector("[data-testid=board-layout]").dataset.panes === "thread"');
    assert.ok((await session.execute('return document.querySelector("[data-testid=thread-pane]").getBoundingClientRect().width')) >= 420);
    assert.equal(storedSettings(home).catalogPaneWidth, 720, 'the stored width stays');
    await sleep(400);
    await saveShot(session, 'browse-tri-pane-800x600');
  } finally {
    await app.close();
  }
});

// Scrolls the catalog pane to `to` in small steps, as a wheel would.
const SCROLL_PANE_TO = `
  const [to, done] = arguments;
  const pane = document.querySelector('[data-testid=catalog-pane]');
  const step = () => {
    const left = to - pane.scrollTop;
    if (Math.abs(left) < 1) return setTimeout(() => done(pane.scrollTop), 400);
    pane.scrollTop += Math.sign(left) * Math.min(30, Math.abs(left));
    setTimeout(step, 20);
  };
  step();
`;

// Where the catalog header lies against its pane, and whether the pane's top
// strip answers the pointer with the header.
const HEADER_AT_TOP = `
  const pane = document.querySelector('[data-testid=catalog-pane]').getBoundingClientRect();
  const header = document.querySelector('[data-testid=catalog-header]');
  const r = header.getBoundingClientRect();
  const hit = document.elementFromPoint(pane.left + pane.width / 2, pane.top + 6);
  return { offset: Math.round(r.top - pane.top), hit: !!hit && header.contains(hit), visible: header.dataset.visible };
`;

for (const layout of ['tri', 'single']) {
  test(`the catalog header stays over the ${layout} pane: hides on scrolling down, comes back on scrolling up`, async () => {
    const app = await launchApp({ home: homeWith({ useTriPaneLayout: layout === 'tri' }) });
    try {
      const { session } = app;
      await session.setWindowRect({ width: 1400, height: 860 });
      await openDiyCatalog(session);
      assert.equal(await session.execute('return document.querySelector("[data-testid=board-layout]").dataset.layout'), layout);
      assert.deepEqual(await session.execute(HEADER_AT_TOP), { offset: 0, hit: true, visible: 'true' }, 'at the top');
      assert.ok((await session.executeAsync(SCROLL_PANE_TO, 2000)) >= 1990);
      const down = await session.execute(HEADER_AT_TOP);
      assert.equal(down.visible, 'false', 'hidden after scrolling down');
      assert.equal(down.hit, false, 'the cards answer at the top once it is hidden');
      assert.ok((await session.executeAsync(SCROLL_PANE_TO, 1500)) <= 1510);
      assert.deepEqual(await session.execute(HEADER_AT_TOP), { offset: 0, hit: true, visible: 'true' }, 'back at the top of the pane after scrolling up');
      await saveShot(session, `browse-catalog-scrolled-${layout}`);
      // Its controls answer there too: the search box takes the text.
      await session.sendKeysTo(await session.find('[data-testid=catalog-header] input'), 'Edge:');
      await session.waitFor(`return document.querySelector('[data-testid=thread-count]').textContent === '13 threads'`);
    } finally {
      await app.close();
    }
  });
}

test('"Hide ID" from a card menu hides that thread at once', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await openDiyCatalog(session);
    const target = await session.execute(`return [...document.querySelectorAll('[data-testid=thread-card]')].find((c) => c.textContent.includes('Edge: country and board flag')).dataset.thread`);
    const before = await session.execute('return document.querySelectorAll("[data-testid=thread-card]").length');
    await rightClick(session, `[data-thread="${target}"]`);
    await session.waitFor('return !!document.querySelector("[data-testid=context-menu]")');
    const labels = await session.execute(`return [...document.querySelectorAll('[data-testid=context-menu] button')].map((b) => b.textContent.trim())`);
    for (const label of ['Copy Link', 'Open in Browser', 'Hide ID: EdgeId18', 'Hide Country: US', 'Hide Country: KN']) assert.ok(labels.some((l) => l.startsWith(label)), `${label} in ${labels}`);
    assert.equal(await session.execute('return location.pathname'), '/board/diy', 'the right click opened nothing');
    await saveShot(session, 'browse-card-menu');
    const hide = await session.execute(`return [...document.querySelectorAll('[data-testid=context-menu] button')].findIndex((b) => b.textContent.trim().startsWith('Hide ID: EdgeId18'))`);
    await session.click((await session.findAll('[data-testid=context-menu] button'))[hide]);
    await session.waitFor(`return !document.querySelector('[data-thread="${target}"]')`);
    assert.equal(await session.execute('return document.querySelectorAll("[data-testid=thread-card]").length'), before - 1);
  } finally {
    await app.close();
  }
});

test('text-only mode asks for no catalog for previews: every card shows its letter tile', async () => {
  await fixture.post('reset');
  const app = await launchApp({ home: homeWith({ textOnlyMode: true }) });
  try {
    const { session } = app;
    await waitForCards(session, '[data-testid=board-card]', 20);
    await session.execute('document.querySelector("main .pane-scrollbar, main")?.scrollBy?.(0, 2000); return true');
    await sleep(2500);
    assert.equal(await catalogRequests(), 0);
    const tiles = await session.execute('return document.querySelectorAll("[data-testid=letter-tile]").length');
    const cards = await session.execute('return document.querySelectorAll("[data-testid=board-card]").length');
    assert.equal(tiles, cards);
  } finally {
    await app.close();
  }
});
