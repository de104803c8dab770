// Moving through a thread in the real host against the fixture: watching from
// the header survives a restart, "Go to post" centres the post in the long
// thread, j and k move the selection, the thread map and scroll buttons show,
// and the poster timeline opens from an ID chip and closes on a click outside
// it. Screenshots: the long thread with its header, map and buttons (also at
// 800x600), and the poster timeline.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test --test-concurrency=1 tests/e2e/thread-nav.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithSettings, launchApp, makeHome, saveShot, storedState } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import { Keys } from './webdriver.mjs';

// No update banner over the bottom-right corner, where the scroll buttons are.
const fixture = fixtureForFile({ updateBanner: false });

const SHOWCASE = 100040000;
const LONG = 100010000;

const waitForPosts = (session) =>
  session.waitFor('return document.querySelectorAll("[data-testid=thread-rows] [id^=p]").length >= 2', { timeout: 30000 });
const byLabel = (label) => `[data-testid=thread-header] button[aria-label="${label}"]`;
const selectedNo = (session) =>
  session.execute('const el = document.querySelector("[data-selected] [id^=p], [id^=p][data-selected]"); return el ? Number(el.id.slice(1)) : null');

test('watching and then unwatching from the header is kept across restarts', async () => {
  const home = makeHome();
  const openShowcase = async (session) => {
    await session.get(`${appOrigin}/board/g/thread/${SHOWCASE}`);
    await waitForPosts(session).catch(async (e) => {
      await saveShot(session, 'thread-watch-failed');
      throw new Error(`${e.message} at ${await session.execute('return location.href')}`);
    });
  };
  let app = await launchApp({ home });
  try {
    await openShowcase(app.session);
    await app.session.click(await app.session.find(byLabel('Watch thread')));
    await app.session.waitFor(`return !!document.querySelector('${byLabel('Stop watching')}')`);
  } finally {
    await app.close();
  }
  assert.deepEqual(storedState(home, 'driftwell-watchlist-v1').threads.map((t) => t.id), [`g/${SHOWCASE}`]);

  app = await launchApp({ home });
  try {
    await openShowcase(app.session);
    await app.session.waitFor(`return !!document.querySelector('${byLabel('Stop watching')}')`);
    await app.session.click(await app.session.find(byLabel('Stop watching')));
    await app.session.waitFor(`return !!document.querySelector('${byLabel('Watch thread')}')`);
  } finally {
    await app.close();
  }
  assert.deepEqual(storedState(home, 'driftwell-watchlist-v1').threads, []);
});

test('the long thread: thread map and scroll buttons, "Go to post" centres the post, j and k move the selection', async () => {
  const settings = { defaultsRevision: 2, showThreadMinimap: true, showThreadScrollButtons: true, showThreadLifetime: true, useTriPaneLayout: false };
  const app = await launchApp({ home: homeWithSettings(settings) });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/g/thread/${LONG}`);
    await session.waitFor('return document.querySelector("[data-testid=thread-rows]")?.dataset.virtual === "true"', { timeout: 40000 });
    await session.waitFor('return !!document.querySelector("[data-testid=thread-minimap]") && !!document.querySelector("[data-testid=scroll-buttons]")');
    assert.match(await session.execute('return document.querySelector("[data-testid=thread-header]").textContent'), /3000 posts · \d+ files/);

    // Reply j of the fixture's threads is numbered thread + 2j or one less.
    await session.click(await session.find(byLabel('Go to post')));
    let target = LONG + 3000;
    await session.sendKeysTo(await session.find('input[placeholder="Post number..."]'), `${target}${Keys.ENTER}`);
    if (await session.execute('return !!document.querySelector(\'input[placeholder="Post number..."]\')')) {
      // Not a post: the box stays open with its text; Escape closes and clears it.
      await session.pressKeys([Keys.ESCAPE]);
      await session.waitFor('return !document.querySelector(\'input[placeholder="Post number..."]\')');
      await session.click(await session.find(byLabel('Go to post')));
      target -= 1;
      await session.sendKeysTo(await session.find('input[placeholder="Post number..."]'), `${target}${Keys.ENTER}`);
    }
    await session.waitFor(`return !!document.getElementById('p${target}') && !document.querySelector('input[placeholder="Post number..."]')`);
    // Let the list settle on the row as the rows around it are measured.
    await new Promise((r) => setTimeout(r, 800));
    const place = await session.execute(`
      const post = document.getElementById('p${target}').getBoundingClientRect();
      const area = document.querySelector('[data-testid=thread-scroll]').getBoundingClientRect();
      const header = document.querySelector('[data-testid=thread-header]');
      const top = header.dataset.visible === 'true' ? header.getBoundingClientRect().bottom : area.top;
      return { post: (post.top + post.bottom) / 2, area: (top + area.bottom) / 2, height: area.bottom - top };`);
    assert.ok(Math.abs(place.post - place.area) < place.height * 0.1, `post centre ${place.post}, area centre ${place.area}`);
    assert.equal(await selectedNo(session), target);
    await saveShot(session, 'thread-long-navigation');

    await session.pressKeys(['j']);
    await session.waitFor(`return (() => { const el = document.querySelector('[data-selected] [id^=p]'); return el && Number(el.id.slice(1)) > ${target}; })()`);
    const next = await selectedNo(session);
    await session.pressKeys(['j']);
    await session.waitFor(`return Number(document.querySelector('[data-selected] [id^=p]')?.id.slice(1)) > ${next}`);
    await session.pressKeys(['k']);
    await session.pressKeys(['k']);
    await session.waitFor(`return Number(document.querySelector('[data-selected] [id^=p]')?.id.slice(1)) === ${target}`);
    assert.ok(await session.execute(`return !!document.querySelector('[data-testid=thread-minimap] [data-marker="hl-${target}"]')`));

    // Scroll to bottom, then back to the top through the map.
    await session.click(await session.find('button[aria-label="Scroll to bottom"]'));
    await session.waitFor('const s = document.querySelector("[data-testid=thread-scroll]"); return s.scrollTop + s.clientHeight >= s.scrollHeight - 4', { timeout: 20000 });

    await session.setWindowRect({ width: 800, height: 600 });
    await session.waitFor('return window.innerWidth <= 800 && !!document.querySelector("[data-testid=thread-minimap]")');
    await new Promise((r) => setTimeout(r, 400));
    await saveShot(session, 'thread-long-navigation-800x600');
  } finally {
    await app.close();
  }
});

test('the poster timeline opens from an ID chip and closes on a click outside its panel', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/biz/thread/${SHOWCASE}`);
    await waitForPosts(session);
    // The list has made room for the header before anything in it is clicked.
    await session.waitFor('return document.querySelector("[data-testid=thread-rows] [data-poster-id]").getBoundingClientRect().top > document.querySelector("[data-testid=thread-header]").getBoundingClientRect().bottom');
    await session.click(await session.find('[data-testid=thread-rows] [data-poster-id]'));
    await session.waitFor('return !!document.querySelector("[data-testid=highlighted-id-chip]")').catch(async (e) => {
      await saveShot(session, 'thread-timeline-failed');
      throw new Error(`${e.message}; ${await session.execute('const c = document.querySelector("[data-testid=thread-rows] [data-poster-id]").getBoundingClientRect(); const h = document.querySelector("[data-testid=thread-header]").getBoundingClientRect(); return JSON.stringify({ chip: c.top, header: h.bottom, hit: document.elementFromPoint(c.left + 5, c.top + 5)?.outerHTML.slice(0, 120) })')}`);
    });
    await session.click(await session.find(byLabel('View poster timeline')));
    await session.waitFor('return !!document.querySelector("[role=dialog][aria-label=\'Poster Timeline\']")');
    const cards = await session.execute('return document.querySelectorAll("[data-testid=timeline-post]").length');
    const chip = await session.execute('return document.querySelector("[data-testid=highlighted-id-chip]").textContent');
    assert.ok(cards >= 1 && chip.endsWith(`· ${cards} ${'posts'}`), `${cards} cards, chip ${chip}`);
    await saveShot(session, 'thread-poster-timeline');

    const clickAt = (x, y) =>
      session.mouse([
        { type: 'pointerMove', x, y, origin: 'viewport' },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ]);
    // Inside the panel: it stays.
    const title = await session.execute('const r = document.querySelector("[role=dialog] h2").getBoundingClientRect(); return { x: Math.round(r.left + 4), y: Math.round(r.top + r.height / 2) }');
    await clickAt(title.x, title.y);
    await new Promise((r) => setTimeout(r, 300));
    assert.ok(await session.execute('return !!document.querySelector("[data-testid=poster-timeline]")'));
    await clickAt(12, 12);
    await session.waitFor('return !document.querySelector("[data-testid=poster-timeline]")');
  } finally {
    await app.close();
  }
});
