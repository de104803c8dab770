// The personal pages in the real host against the fixture: seeded stores show
// on the watchlist, history, bookmark, hidden-post, blocked-poster and
// statistics pages (relayed pictures arrive as object URLs through the
// proxy); "Stop watching", "Unblock" and "Unhide" hold across a restart, and
// so does the time of a statistics session that was running when the window
// closed (that one waits for the window's close to end the session). Saves screenshots of every page filled (both themes for some) and
// empty.
//
//   DW_TEST_BUILD=build/test xvfb-run -a node --test tests/e2e/library-pages.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { launchApp, makeHome, runInPage, saveShot, storeFile } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Runs an async page function with the personal stores once all have loaded. */
const inPage = (session, body) => runInPage(session, ['__DW_TEST__.stores', '__DW_TEST_DATA__'], body);

const HEADINGS = {
  '/watchlist': ['Watchlist', 'No watched threads'],
  '/history': ['History'],
  '/bookmarks': ['Bookmarks'],
  '/hidden': ['Hidden Posts'],
  '/blocked': ['Blocked Users'],
  '/stats': ['Stats'],
};

/** In-page navigation, the way the app's own links go (no reload), until the page's own heading shows. */
async function go(session, path) {
  await session.execute(`history.pushState(null, '', ${JSON.stringify(path)}); window.dispatchEvent(new PopStateEvent('popstate'));`);
  await session.waitFor(
    `return location.pathname === ${JSON.stringify(path)} &&
       [...document.querySelectorAll('main h1, main h2')].some((h) => ${JSON.stringify(HEADINGS[path])}.includes(h.textContent))`,
  );
}

const count = (session, css) => session.execute(`return document.querySelectorAll(${JSON.stringify(css)}).length`);
const waitCount = (session, css, n) => session.waitFor(`return document.querySelectorAll(${JSON.stringify(css)}).length === ${n}`);
const pageText = (session) => session.execute('return document.querySelector("main")?.innerText ?? document.body.innerText');

/** Moves the pointer over an element (a row shows its hover-only buttons), then clicks the element inside it. */
async function hoverAndClick(session, rowCss, buttonCss) {
  const [x, y] = await session.execute(
    `const r = document.querySelector(${JSON.stringify(rowCss)}).getBoundingClientRect();
     return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
  );
  await session.mouse([{ type: 'pointerMove', origin: 'viewport', x, y, duration: 0 }]);
  await session.releaseActions();
  await session.click(await session.find(`${rowCss} ${buttonCss}`));
}

function stored(home, key) {
  const file = storeFile(home);
  if (!existsSync(file)) return null;
  try {
    const value = JSON.parse(readFileSync(file, 'utf8'))[key];
    return (typeof value === 'string' ? JSON.parse(value) : value)?.state ?? null;
  } catch {
    return null;
  }
}

async function waitForStore(home, holds, what) {
  const end = Date.now() + 10_000;
  while (Date.now() < end) {
    if (holds()) return;
    await sleep(100);
  }
  assert.fail(`the store file never held ${what}`);
}

const SEED = `async (s, d) => {
  const g = await d.fetchCatalogThreads('g', false, '4chan');
  const tech = await d.fetchCatalogThreads('tech', false, '8kun');
  const withFile = (op) => op.tim && op.ext && op.filedeleted !== 1;
  const watched = [
    ['tech', tech.find((op) => withFile(op) && op.archive_thumb_url).no, '8kun'],
    ...g.filter(withFile).slice(0, 2).map((op) => ['g', op.no, '4chan']),
  ];
  for (const [board, no, source] of watched) {
    s.watchlist.getState().addThread(board, no, await d.fetchThreadPosts(board, no, false, source));
  }
  const threads = s.watchlist.getState().threads;
  for (const t of [...threads].reverse()) {
    s.history.getState().addEntry({
      id: t.id, boardId: t.boardId, threadNo: t.threadNo, lastPostNo: t.threadNo, totalPosts: t.currentReplyCount,
      timestamp: Date.now(), thumbnail: t.thumbnail, title: t.title, lastReadPostNo: t.threadNo,
    });
  }
  const [g1, g2, relayed] = threads;
  s.bookmarks.getState().addBookmark({
    id: relayed.boardId + '/' + relayed.threadNo, boardId: relayed.boardId, threadNo: relayed.threadNo, postNo: relayed.threadNo,
    timestamp: Date.now(), thumbnailUrl: relayed.thumbnail, postSnippet: 'A relayed picture, loaded with the token',
  });
  s.bookmarks.getState().addBookmark({
    id: 'g/' + (g1.threadNo + 1), boardId: 'g', threadNo: g1.threadNo, postNo: g1.threadNo + 1,
    timestamp: Date.now(), postSnippet: 'A reply without a file',
  });
  s.hiddenPosts.getState().hidePost('g', g2.threadNo + 2, g2.threadNo, 'An off-topic reply');
  s.hiddenPosts.getState().hidePost('g', g1.threadNo + 3, g1.threadNo, 'Another hidden reply');
  s.blockedUsers.getState().blockUser('Zq8xT1bW', 'g');
  s.blockedUsers.getState().blockUser('abc', 'tech', 'spam');
  const stats = s.stats.getState();
  stats.setTrackingEnabled(true);
  stats.trackBoardVisit('tech');
  for (const b of ['g', 'g', 'g', 'tech', 'v']) s.stats.getState().trackThreadView(b);
  // A session that has been running for five minutes.
  s.stats.setState({ currentSessionStartedAt: Date.now() - 5 * 60_000 });
  return { relayedThumb: relayed.thumbnail, watched: threads.map((t) => t.id) };
}`;

/** The figure next to a label in a stats card. */
const statFigure = (session, card, label) =>
  session.execute(
    `const h = [...document.querySelectorAll('h2')].find((e) => e.textContent === ${JSON.stringify(card)});
     const row = h && [...h.closest('section').querySelectorAll('span')].find((e) => e.textContent === ${JSON.stringify(label)});
     return row ? row.nextElementSibling.textContent : null;`,
  );

test('the personal pages show the seeded stores; their removals hold across a restart', async () => {
  const home = makeHome('dw-e2e-library-');
  let app = await launchApp({ home });
  let seeded;
  try {
    const { session } = app;
    seeded = await inPage(session, SEED);
    assert.match(seeded.relayedThumb, /\/img\/8kun\//, 'the 8kun thumbnail is a relay address');

    await go(session, '/watchlist');
    await waitCount(session, '[data-testid=watchlist-row]', 3);
    await session.waitFor('return [...document.querySelectorAll("[data-testid=watchlist-row] img")].length === 3');
    const watchSrcs = await session.execute('return [...document.querySelectorAll("[data-testid=watchlist-row] img")].map((i) => i.getAttribute("src"))');
    assert.match(watchSrcs[2], /^blob:/, 'the relayed thumbnail (the first watched, so the last row) is an object URL');
    assert.ok(watchSrcs.slice(0, 2).every((src) => !src.startsWith('blob:')), 'direct thumbnails stay direct');
    await sleep(500);
    await saveShot(session, 'library-watchlist');

    await go(session, '/history');
    await waitCount(session, '[data-testid=list-row]', 3);
    await session.waitFor('return document.querySelector("[data-testid=list-row]:nth-child(3) img")?.getAttribute("src")?.startsWith("blob:")');
    await saveShot(session, 'library-history');

    await go(session, '/bookmarks');
    await waitCount(session, '[data-testid=list-row]', 2);
    await session.waitFor('return document.querySelector("[data-testid=list-row]:nth-child(2) img")?.getAttribute("src")?.startsWith("blob:")');
    assert.equal(await count(session, '[data-testid=list-row]:nth-child(1) img'), 0, 'no picture without a stored one');
    await saveShot(session, 'library-bookmarks');

    await go(session, '/hidden');
    await waitCount(session, '[data-testid=list-row]', 2);
    await saveShot(session, 'library-hidden');

    await go(session, '/blocked');
    await waitCount(session, '[data-testid=list-row]', 2);
    assert.match(await pageText(session), /2 blocked users/);
    await saveShot(session, 'library-blocked');

    await go(session, '/stats');
    await session.waitFor('return !!document.querySelector("[data-testid=stats-view]")');
    assert.equal(await statFigure(session, 'Today', 'Time spent'), '5m');
    assert.equal(await statFigure(session, 'All Time', 'Threads viewed'), '5');
    await saveShot(session, 'library-stats');

    // The smallest window: the cards stack and nothing runs out sideways.
    await session.cmd('POST', '/window/rect', { width: 800, height: 600 });
    await session.waitFor('return window.innerWidth <= 800');
    await sleep(300);
    assert.ok(await session.execute('const m = document.querySelector("main"); return m.scrollWidth <= m.clientWidth'), 'no sideways overflow at 800x600');
    await saveShot(session, 'library-stats-800x600');
    await session.cmd('POST', '/window/rect', { width: 1200, height: 800 });
    await session.waitFor('return window.innerWidth > 1000');

    await session.execute('window.__DW_TEST_FRAME__.settings.getState().setTheme("light")');
    await sleep(300);
    await saveShot(session, 'library-stats-light');
    await go(session, '/watchlist');
    await waitCount(session, '[data-testid=watchlist-row]', 3);
    await sleep(300);
    await saveShot(session, 'library-watchlist-light');
    await session.execute('window.__DW_TEST_FRAME__.settings.getState().setTheme("dark")');

    // One removal on each page whose removal must last.
    await hoverAndClick(session, '[data-testid=watchlist-row]:nth-child(1)', '[title="Stop watching"]');
    await waitCount(session, '[data-testid=watchlist-row]', 2);
    await go(session, '/blocked');
    await session.click(await session.find('[data-testid=list-row]:nth-child(1) button'));
    await waitCount(session, '[data-testid=list-row]', 1);
    await go(session, '/hidden');
    await session.click(await session.find('[data-testid=list-row]:nth-child(1) button'));
    await waitCount(session, '[data-testid=list-row]', 1);
    await waitForStore(
      home,
      () =>
        stored(home, 'driftwell-watchlist-v1')?.threads.length === 2 &&
        stored(home, 'driftwell-blocked-users-v1')?.blocked.length === 1 &&
        stored(home, 'driftwell-hidden-posts-v1')?.hiddenPosts.length === 1,
      'the removals',
    );
  } finally {
    await app.close();
  }
  app = await launchApp({ home });
  try {
    const { session } = app;
    await inPage(session, 'async () => true');
    await go(session, '/watchlist');
    await waitCount(session, '[data-testid=watchlist-row]', 2);
    const ids = await session.execute('return [...document.querySelectorAll("[data-testid=watchlist-row] a")].map((a) => a.getAttribute("href"))');
    assert.deepEqual(ids, seeded.watched.slice(1).map((id) => `/board/${id.replace('/', '/thread/')}`));
    await go(session, '/blocked');
    await waitCount(session, '[data-testid=list-row]', 1);
    assert.match(await pageText(session), /1 blocked user\b/);
    assert.match(await pageText(session), /Zq8xT1bW/, 'the other poster is still blocked');
    await go(session, '/hidden');
    await waitCount(session, '[data-testid=list-row]', 1);
    await go(session, '/stats');
    await session.waitFor('return !!document.querySelector("[data-testid=stats-view]")');
    assert.equal(await statFigure(session, 'Streaks', 'Total sessions'), '2');
    assert.equal(await statFigure(session, 'All Time', 'Threads viewed'), '5');

    // Every list emptied from its page, each page then shot empty.
    await go(session, '/history');
    await session.click(await session.find('main header button'));
    await session.waitFor('return document.body.innerText.includes("No history")');
    await saveShot(session, 'library-history-empty');
    await go(session, '/hidden');
    await session.click(await session.find('main header button'));
    await session.waitFor('return document.body.innerText.includes("No hidden posts")');
    await saveShot(session, 'library-hidden-empty');
    await go(session, '/blocked');
    await session.click(await session.find('main header button'));
    await session.waitFor('return document.body.innerText.includes("No blocked users")');
    await saveShot(session, 'library-blocked-empty');
    await go(session, '/bookmarks');
    for (let n = 2; n > 0; n--) {
      await hoverAndClick(session, '[data-testid=list-row]:nth-child(1)', '[title="Remove bookmark"]');
      await waitCount(session, '[data-testid=list-row]', n - 1);
    }
    await session.waitFor('return document.body.innerText.includes("No bookmarks yet")');
    await saveShot(session, 'library-bookmarks-empty');
    await go(session, '/watchlist');
    for (let n = 2; n > 0; n--) {
      await hoverAndClick(session, '[data-testid=watchlist-row]:nth-child(1)', '[title="Stop watching"]');
      if (n > 1) await waitCount(session, '[data-testid=watchlist-row]', n - 1);
    }
    await session.waitFor('return document.body.innerText.includes("No watched threads")');
    await saveShot(session, 'library-watchlist-empty');
    await go(session, '/stats');
    await session.click(await session.find('main header button:nth-child(2)'));
    await session.waitFor('return document.body.innerText.includes("No board activity yet")');
    await saveShot(session, 'library-stats-reset');
    await session.click(await session.find('main header button:nth-child(1)'));
    await session.waitFor('return document.body.innerText.includes("Enable Stats Tracking")');
    await saveShot(session, 'library-stats-off');
  } finally {
    await app.close();
  }
});

// The session's time reaches the store file because closing the window ends
// the session and lets its save finish.
test('with statistics on, the time of the session running at close shows after a restart', async () => {
  const home = makeHome('dw-e2e-stats-');
  let app = await launchApp({ home });
  try {
    await inPage(
      app.session,
      `async (s) => {
        s.stats.getState().setTrackingEnabled(true);
        s.stats.setState({ currentSessionStartedAt: Date.now() - 5 * 60_000 });
      }`,
    );
    await waitForStore(home, () => stored(home, 'driftwell-stats-v1')?.trackingEnabled === true, 'tracking on');
  } finally {
    await app.close();
  }
  assert.ok(stored(home, 'driftwell-stats-v1')?.totalSeconds >= 300, JSON.stringify(stored(home, 'driftwell-stats-v1')));
  app = await launchApp({ home });
  try {
    const { session } = app;
    await inPage(session, 'async () => true');
    await go(session, '/stats');
    await session.waitFor('return !!document.querySelector("[data-testid=stats-view]")');
    assert.equal(await statFigure(session, 'All Time', 'Time spent'), '5m');
  } finally {
    await app.close();
  }
});
