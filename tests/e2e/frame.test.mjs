// The page frame in the real host against the fixture: the page gets its
// keys (Ctrl+R, Ctrl+F, Ctrl+K, Ctrl+/ reach it and the web view neither
// reloads nor opens anything of its own), the palette opens a pasted thread
// link, a right-click opens our menu at the pointer and Escape closes it, and
// the sidebar's collapsed state survives a restart. Saves screenshots of the
// sidebar (both forms), the palette, the shortcut help and a context menu.
//
//   DW_FIXTURE_BASE_PORT=49100 DW_TEST_BUILD=build-frame xvfb-run -a node --test tests/e2e/frame.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { launchApp, makeHome, saveShot, storeFile } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import { Keys } from './webdriver.mjs';

const fixture = fixtureForFile();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Waits until the sidebar has drawn the board rows of the loaded list. */
async function waitForBoards(session) {
  await session.waitFor(
    'const a = document.querySelector("[data-testid=sidebar-boards]"); return !!a && a.querySelectorAll("a").length > 3',
  );
}

// Records, in the page, the two view events and, after the page's own
// handler has run (this listener comes later), whether it claimed the key.
const RECORD = `
  window.__dwSeen = [];
  window.__dwMarker = 'still-here';
  window.addEventListener('keydown', (e) => {
    if (e.ctrlKey && e.key !== 'Control') window.__dwSeen.push('key:' + e.key.toLowerCase() + ':' + (e.defaultPrevented ? 'claimed' : 'free'));
  });
  for (const name of ['driftwell:refresh', 'driftwell:search']) {
    window.addEventListener(name, (e) => window.__dwSeen.push(name + ':' + (e.detail && e.detail.target)));
  }
  return true;
`;

const seen = (session) => session.execute('return window.__dwSeen');
const visible = (session, id) => session.execute(`return !!document.querySelector('[data-testid="${id}"]')`);

test('the page has its keys: refresh, search, palette and help; the web view neither reloads nor opens its own', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await waitForBoards(session);
    await session.execute(RECORD);

    await session.pressKeys([Keys.CONTROL, 'r']);
    await session.pressKeys([Keys.CONTROL, 'f']);
    await sleep(800);
    assert.deepEqual(await seen(session), [
      'driftwell:refresh:global',
      'key:r:claimed',
      'driftwell:search:global',
      'key:f:claimed',
    ]);
    assert.equal(await session.execute('return window.__dwMarker'), 'still-here', 'Ctrl+R reloaded the page');

    // On a board's path the same keys name the catalog.
    await session.execute('window.history.pushState({}, "", "/board/g"); window.__dwSeen = []; return true');
    await session.pressKeys([Keys.CONTROL, 'r']);
    assert.deepEqual(await seen(session), ['driftwell:refresh:catalog', 'key:r:claimed']);
    await session.execute('window.history.back(); return true');

    await session.pressKeys([Keys.CONTROL, '/']);
    await session.waitFor('return !!document.querySelector("[data-testid=shortcut-help]")');
    await saveShot(session, 'shortcut-help');
    await session.pressKeys([Keys.ESCAPE]);
    await session.waitFor('return !document.querySelector("[data-testid=shortcut-help]")');

    await session.pressKeys([Keys.CONTROL, 'k']);
    await session.waitFor('return document.activeElement && document.activeElement.placeholder && document.activeElement.placeholder.startsWith("Search boards")');
    await saveShot(session, 'command-palette');
    await session.pressKeys([Keys.ESCAPE]);
    await session.waitFor('return !document.querySelector("[data-testid=command-palette]")');
    assert.equal(await session.execute('return window.__dwMarker'), 'still-here');
  } finally {
    await app.close();
  }
});

test('Ctrl+K, a pasted thread link and Enter land on the thread route', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await waitForBoards(session);
    const threadNo = await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.__DW_TEST_DATA__.fetchCatalogThreads('g', false, '4chan').then((c) => done(c[0].no), (e) => done(String(e)));
    `);
    assert.equal(typeof threadNo, 'number', String(threadNo));

    await session.pressKeys([Keys.CONTROL, 'k']);
    await session.waitFor('return !!document.querySelector(\'[data-testid="command-palette"] input\')');
    const input = await session.find('[data-testid="command-palette"] input');
    await session.sendKeysTo(input, `https://boards.4chan.org/g/thread/${threadNo}/some-title#p${threadNo + 1}`);
    await session.waitFor('return !!document.querySelector("[data-row^=\\"thread:g:\\"][aria-selected=true]")');
    await session.pressKeys([Keys.ENTER]);
    await session.waitFor(`return window.location.pathname === '/board/g/thread/${threadNo}'`);
    assert.equal(await visible(session, 'command-palette'), false);
  } finally {
    await app.close();
  }
});

// An element with a menu, opened the way the catalog cards and posts open theirs.
const MENU_OWNER = `
  const el = document.createElement('div');
  el.id = 'menu-owner';
  Object.assign(el.style, { position: 'fixed', left: '0', top: '0', width: '100vw', height: '100vh', zIndex: 40 });
  el.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    window.__DW_TEST_FRAME__.ui.getState().openContextMenu({
      x: e.clientX,
      y: e.clientY,
      title: '/g/ No.123456',
      items: [
        { id: 'copy', label: 'Copy Link', shortcut: 'Ctrl+C', onSelect: () => {} },
        { id: 'bookmark', label: 'Bookmark Post', onSelect: () => {} },
        { id: 'download', label: 'Download Media', disabled: true, onSelect: () => {} },
        { id: 'hide', label: 'Hide Post', destructive: true, onSelect: () => {} },
      ],
    });
  });
  document.body.appendChild(el);
  return [window.innerWidth, window.innerHeight];
`;

async function rightClick(session, x, y) {
  await session.mouse([
    { type: 'pointerMove', x, y, origin: 'viewport', duration: 0 },
    { type: 'pointerDown', button: 2 },
    { type: 'pointerUp', button: 2 },
  ]);
  await session.releaseActions();
}

const menuBox = (session) =>
  session.execute(`
    const m = document.querySelector('[data-testid="context-menu"]');
    if (!m) return null;
    const r = m.getBoundingClientRect();
    return { left: Math.round(r.left), top: Math.round(r.top), right: Math.round(r.right), bottom: Math.round(r.bottom) };
  `);

test('a right-click on an element with a menu opens ours at the pointer; Escape closes it', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await waitForBoards(session);
    const [width, height] = await session.execute(MENU_OWNER);

    await rightClick(session, 420, 180);
    await session.waitFor('return !!document.querySelector("[data-testid=context-menu]")');
    const box = await menuBox(session);
    assert.deepEqual([box.left, box.top], [420, 180]);
    await saveShot(session, 'context-menu');

    await session.pressKeys([Keys.ESCAPE]);
    await session.waitFor('return !document.querySelector("[data-testid=context-menu]")');

    // Near the bottom-right corner the whole menu stays 10 px inside the window.
    await rightClick(session, width - 5, height - 5);
    await session.waitFor('return !!document.querySelector("[data-testid=context-menu]")');
    const clamped = await menuBox(session);
    assert.equal(clamped.right, width - 10);
    assert.equal(clamped.bottom, height - 10);
    await session.pressKeys([Keys.ESCAPE]);
    await session.waitFor('return !document.querySelector("[data-testid=context-menu]")');
  } finally {
    await app.close();
  }
});

function storedSidebarCollapsed(home) {
  const file = storeFile(home);
  if (!existsSync(file)) return undefined;
  try {
    const value = JSON.parse(readFileSync(file, 'utf8'))['driftwell-settings-v1'];
    const envelope = typeof value === 'string' ? JSON.parse(value) : value;
    return envelope?.state?.sidebarCollapsed;
  } catch {
    return undefined;
  }
}

test('the sidebar collapses to its rail, and stays collapsed across a restart', async () => {
  const home = makeHome();
  let app = await launchApp({ home });
  try {
    const { session } = app;
    await waitForBoards(session);
    await sleep(1500); // the board icons load once in view
    await saveShot(session, 'sidebar-expanded');
    await session.click(await session.find('[title="Collapse sidebar"]'));
    await session.waitFor('return document.querySelector("[data-testid=sidebar]").dataset.collapsed === "true"');
    await session.waitFor('return document.querySelector("[data-testid=sidebar]").getBoundingClientRect().width === 64');
    await saveShot(session, 'sidebar-collapsed');
    const end = Date.now() + 10_000;
    while (storedSidebarCollapsed(home) !== true && Date.now() < end) await sleep(100);
    assert.equal(storedSidebarCollapsed(home), true, 'the store file holds the collapsed sidebar');
  } finally {
    await app.close();
  }

  app = await launchApp({ home });
  try {
    const { session } = app;
    await session.waitFor('return window.__DW_TEST_FRAME__ && window.__DW_TEST_FRAME__.settings.getState().hasHydrated');
    await session.waitFor('return document.querySelector("[data-testid=sidebar]").dataset.collapsed === "true"');
    assert.ok(await session.execute('return !!document.querySelector("[title=\\"Expand sidebar\\"]")'));
  } finally {
    await app.close();
  }
});
