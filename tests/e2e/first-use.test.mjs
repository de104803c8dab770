// What a new user meets first, in the real host: the palette offers only
// boards the source lists, catalog cards and the sort menu answer the
// keyboard, Enter adds a filter rule, a favourite is listed once, names cut
// off have a tooltip, a failed board list is shown once with a Retry that
// shows it is under way, and the video feed puts no count under its error.
// Saves screenshots of each at both window sizes, in both themes, at font
// scale 1 and 1.5.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithSettings, launchApp, saveShot, sidebarBoardLinks } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import { Keys } from './webdriver.mjs';

const fixture = fixtureForFile({ updateBanner: false });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ARROW = { DOWN: '\uE015', UP: '\uE013', RIGHT: '\uE014', LEFT: '\uE012' };

/** Screenshots at 800x600 and 1400x900, light and dark, font scale 1 and 1.5; `again` redraws the state after a resize. */
async function shotsEveryWay(session, name, again = async () => {}) {
  for (const [w, h] of [[1400, 900], [800, 600]]) {
    await session.setWindowRect({ width: w, height: h });
    for (const theme of ['light', 'dark']) {
      for (const scale of [1, 1.5]) {
        await session.execute(
          'const s = window.__DW_TEST_FRAME__.settings.getState(); s.setTheme(arguments[0]); s.setFontScale(arguments[1]); return true',
          theme,
          scale,
        );
        await sleep(350);
        await again();
        await saveShot(session, `${name}-${w}x${h}-${theme}-scale${scale * 100}`);
      }
    }
  }
  await session.execute('const s = window.__DW_TEST_FRAME__.settings.getState(); s.setTheme("dark"); s.setFontScale(1); return true');
  await session.setWindowRect({ width: 1400, height: 900 });
}

const activeCard = (session) => session.execute('const a = document.activeElement; return a && a.dataset.testid === "thread-card" ? Number(a.dataset.thread) : null');

test('the palette names a board the source lacks as unknown and opens nothing', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.waitFor('return window.__DW_TEST_FRAME__ && window.__DW_TEST_FRAME__.settings.getState().hasHydrated');
    await session.waitFor('const a = document.querySelector("[data-testid=sidebar-boards]"); return !!a && Number(a.dataset.rows) > 10');
    await session.pressKeys([Keys.CONTROL, 'k']);
    await session.waitFor('return !!document.querySelector("[data-testid=command-palette] input")');
    const input = await session.find('[data-testid=command-palette] input');
    await session.sendKeysTo(input, 'zzqx');
    await session.waitFor('return !!document.querySelector("[data-testid=palette-unknown-board]")');
    assert.equal(await session.execute('return document.querySelector("[data-testid=palette-unknown-board]").textContent'), '4chan has no board /zzqx/.');
    assert.equal(await session.execute('return document.querySelectorAll("[data-testid=command-palette] [role=option]").length'), 0);
    await session.pressKeys([Keys.ENTER]);
    await sleep(300);
    assert.equal(await session.execute('return location.pathname'), '/', 'Enter led nowhere');
    await shotsEveryWay(session, 'palette-unknown-board');
  } finally {
    await app.close();
  }
});

test('catalog cards move with j, k and the arrows; the sort menu with the arrows and Enter', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/diy`);
    await session.waitFor('return document.querySelectorAll("[data-testid=thread-card]").length >= 12', { timeout: 20000 });
    await session.execute('document.activeElement && document.activeElement.blur(); return true');
    const order = await session.execute('return [...document.querySelectorAll("[data-testid=thread-card]")].filter((c) => !c.hidden).map((c) => Number(c.dataset.thread))');
    const columns = await session.execute(`
      const cards = [...document.querySelectorAll("[data-testid=thread-card]")];
      const top = cards[0].getBoundingClientRect().top;
      return cards.filter((c) => Math.abs(c.getBoundingClientRect().top - top) < 2).length;`);
    assert.ok(columns >= 2, `a grid of ${columns} columns`);
    await session.pressKeys(['j']);
    assert.equal(await activeCard(session), order[0], 'j with nothing focused: the first card');
    await session.pressKeys(['j']);
    assert.equal(await activeCard(session), order[1], 'j: the next card');
    await session.pressKeys(['k']);
    assert.equal(await activeCard(session), order[0], 'k: the previous card');
    await session.pressKeys([ARROW.RIGHT]);
    assert.equal(await activeCard(session), order[1], 'right: the card beside');
    await session.pressKeys([ARROW.DOWN]);
    assert.equal(await activeCard(session), order[1 + columns], 'down: the card below');
    await session.pressKeys([ARROW.LEFT]);
    assert.equal(await activeCard(session), order[columns], 'left');
    await session.pressKeys([ARROW.UP]);
    assert.equal(await activeCard(session), order[0], 'up');
    assert.equal(await session.execute('return location.pathname'), '/board/diy', 'moving opened nothing');
    // Down past the first screen and back up: the card reached is never left under the catalog's header.
    for (let i = 0; i < 6; i++) await session.pressKeys([ARROW.DOWN]);
    await sleep(300);
    for (let i = 0; i < 3; i++) await session.pressKeys([ARROW.UP]);
    assert.equal(await activeCard(session), order[3 * columns], 'three rows down from the first');
    await sleep(400);
    const cover = await session.execute(`const h = document.querySelector('[data-testid=catalog-header]');
      const c = document.activeElement.getBoundingClientRect();
      return h.dataset.visible === "false" ? 0 : h.getBoundingClientRect().bottom - c.top;`);
    assert.ok(cover <= 0, `the header covers ${cover} px of the focused card`);
    for (let i = 0; i < 3; i++) await session.pressKeys([ARROW.UP]);
    assert.equal(await activeCard(session), order[0], 'back on the first card');
    await shotsEveryWay(session, 'catalog-card-focus', async () => {
      await session.execute('document.querySelector("[data-testid=thread-card]").focus(); return true');
    });
    // Enter on a focused card opens its thread.
    await session.execute('document.querySelector("[data-testid=thread-card]").focus(); return true');
    await session.pressKeys([Keys.ENTER]);
    await session.waitFor(`return location.pathname === "/board/diy/thread/${order[0]}"`);

    // The sort menu from the keyboard: open on the chosen option, move, choose.
    // Back on the catalog alone, so the menu is there at every window size the
    // screenshots take (a small window shows an open thread in the catalog's place).
    await session.execute('history.back(); return true');
    await session.waitFor('return location.pathname === "/board/diy" && !!document.querySelector("button[aria-label=\\"Sort threads\\"]")');
    await session.execute('document.querySelector("button[aria-label=\\"Sort threads\\"]").focus(); return true');
    await session.pressKeys([ARROW.DOWN]);
    await session.waitFor('return document.activeElement && document.activeElement.getAttribute("role") === "option" && document.activeElement.getAttribute("aria-selected") === "true"');
    await session.pressKeys([ARROW.DOWN]);
    const second = await session.execute('return document.activeElement.textContent');
    await shotsEveryWay(session, 'sort-menu-keys', async () => {
      const open = await session.execute('return !!document.querySelector("[role=listbox][aria-label=\\"Sort threads\\"]")');
      if (!open) {
        await session.execute('document.querySelector("button[aria-label=\\"Sort threads\\"]").focus(); return true');
        await session.pressKeys([ARROW.DOWN, ARROW.DOWN]);
      }
    });
    await session.pressKeys([Keys.ENTER]);
    await session.waitFor('return !document.querySelector("[role=listbox][aria-label=\\"Sort threads\\"]")');
    assert.equal(await session.execute('return document.querySelector("button[aria-label=\\"Sort threads\\"]").textContent'), second);
    assert.equal(await session.execute('return document.activeElement.getAttribute("aria-label")'), 'Sort threads', 'the focus is back on the button');
  } finally {
    await app.close();
  }
});

test('Enter in the filter pattern field adds the rule', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.get(`${appOrigin}/settings`);
    await session.waitFor('return !!document.querySelector("input[aria-label=\\"New rule pattern\\"]")', { timeout: 20000 });
    const field = await session.find('input[aria-label="New rule pattern"]');
    await session.sendKeysTo(field, 'spoilers\uE007');
    await session.waitFor('return [...document.querySelectorAll("[data-filter-rule] input")].some((i) => i.value === "spoilers")');
    assert.equal(await session.execute('return document.querySelector("input[aria-label=\\"New rule pattern\\"]").value'), '');
    await session.execute('document.querySelector("[data-filter-rule]").scrollIntoView({ block: "center" }); return true');
    await shotsEveryWay(session, 'filter-rule-added', async () => {
      await session.execute('document.querySelector("[data-filter-rule]").scrollIntoView({ block: "center" }); return true');
    });
  } finally {
    await app.close();
  }
});

test("another source's sidebar lists a favourite once; a name cut off has its tooltip", async () => {
  const app = await launchApp({ home: homeWithSettings({ showNsfw: true, selectedSource: '8kun', favoriteBoards: ['v', 'g'] }) });
  try {
    const { session } = app;
    await session.waitFor('const a = document.querySelector("[data-testid=sidebar-boards]"); return !!a && Number(a.dataset.rows) >= 9');
    // Every row of the list, scrolled through: only the rows in view are drawn.
    const links = await sidebarBoardLinks(session);
    assert.equal(links.filter((h) => h === '/board/v').length, 1, JSON.stringify(links));
    assert.equal(links.length, 9, 'every board of the list, each once');
    await shotsEveryWay(session, 'sidebar-favourite-once');

    // Home's cards: at 1400x900 a name fits, at 800x600 and font scale 1.5 the names are cut off.
    const CUT = `return [...document.querySelectorAll('[data-testid=board-card]')].map((c) => {
        const n = c.querySelector('[data-testid=board-card-name]');
        return [c.dataset.board, n.scrollWidth > n.clientWidth || [...n.querySelectorAll('.truncate')].some((t) => t.scrollWidth > t.clientWidth)];
      })`;
    const hoverName = async (board) => {
      const at = await session.execute(`const n = document.querySelector('[data-testid=board-card][data-board="${board}"] [data-testid=board-card-name]');
        n.scrollIntoView({ block: 'center' }); const r = n.getBoundingClientRect(); return [Math.round(r.left + 8), Math.round(r.top + r.height / 2)];`);
      await session.actions([{ type: 'pointer', id: 'mouse', actions: [{ type: 'pointerMove', origin: 'viewport', x: at[0], y: at[1] }] }]);
      await sleep(150);
      return session.execute(`return document.querySelector('[data-testid=board-card][data-board="${board}"] [data-testid=board-card-name]').getAttribute("title")`);
    };
    const wide = await session.execute(CUT);
    const fitBoard = wide.find(([, isCut]) => !isCut)?.[0];
    assert.ok(fitBoard, JSON.stringify(wide));
    assert.equal(await hoverName(fitBoard), null, 'a name that fits has no tooltip');
    await session.setWindowRect({ width: 800, height: 600 });
    await session.execute('window.__DW_TEST_FRAME__.settings.getState().setFontScale(1.5); return true');
    await sleep(400);
    const narrow = await session.execute(CUT);
    const cutBoard = narrow.find(([b, isCut]) => isCut && b === 'cooking')?.[0];
    assert.ok(cutBoard, JSON.stringify(narrow));
    assert.equal(await hoverName(cutBoard), '/cooking/ Kitchen Talk');
    await saveShot(session, 'home-card-name-tooltip-800x600-scale150');
  } finally {
    await app.close();
  }
});

test('a board list that cannot be fetched is shown once, on Home, and Retry shows it is under way', async () => {
  // Every board list request dropped after a while: the host never gets an answer.
  const first = (await fixture.post('fault', { path: '/api/boards.json', drop: true, delayMs: 1500 })).fault;
  const app = await launchApp();
  try {
    const { session } = app;
    await session.waitFor('return document.querySelector("main").innerText.includes("Could not load the boards")', { timeout: 20000 });
    assert.equal(await session.execute('return !!document.querySelector("[data-testid=sidebar-boards-error]")'), false, 'not in the sidebar too');
    await session.execute('[...document.querySelectorAll("main button")].find((b) => b.textContent === "Retry").click(); return true');
    await session.waitFor('const b = document.querySelector("main [aria-busy=true]"); return !!b && b.textContent.includes("Retrying")');
    await saveShot(session, 'home-retrying');
    await session.waitFor('return !document.querySelector("main [aria-busy=true]")', { timeout: 20000 });
    assert.ok(await session.execute('return document.querySelector("main").innerText.includes("Could not load the boards")'));
    await shotsEveryWay(session, 'home-boards-failed-once');
    await fetch(`${fixture.control}/fault/${first.id}`, { method: 'DELETE' });
    await session.execute('[...document.querySelectorAll("main button")].find((b) => b.textContent === "Retry").click(); return true');
    await session.waitFor('return document.querySelectorAll("[data-testid=board-card]").length > 5', { timeout: 20000 });
  } finally {
    await app.close();
    await fetch(`${fixture.control}/fault/${first.id}`, { method: 'DELETE' }).catch(() => {});
    await fixture.post('reset', {});
  }
});

test('the video feed puts no count under its error', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.waitFor('const a = document.querySelector("[data-testid=sidebar-boards]"); return !!a && Number(a.dataset.rows) > 10');
    await fixture.post('fault', { path: '/api/*', status: 503 });
    await session.execute('document.querySelector("[data-testid=sidebar] a[href=\\"/video\\"]").click(); return true');
    await session.waitFor('return document.querySelector("main").innerText.includes("Could not load the video feed")', { timeout: 20000 });
    assert.equal(await session.execute('return !!document.querySelector("[data-testid=video-feed-count]")'), false);
    await shotsEveryWay(session, 'video-feed-error');
  } finally {
    await app.close();
    await fixture.post('reset', {});
  }
});
