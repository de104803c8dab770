// The discovery feeds in the real host against the fixture: "For You" ranks
// threads from the favourite boards over 18 catalogs, and a slow load that
// started before NSFW was turned off never puts its NSFW threads back; the
// video feed plays the current slide, keeps players on it and its neighbours
// only, and shows each repeated thread once and no upper-case extension.
// On a fresh profile the first catalogs' cards show while a catalog is still
// on its way. Screenshots: For You (light, and 800x600, and with a catalog on
// its way), the video feed (dark).
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test --test-concurrency=1 tests/e2e/discovery.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { homeWithSettings, launchApp, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const homeWith = (settings) => homeWithSettings({ defaultsRevision: 2, ...settings });

async function go(session, path, ready) {
  await session.execute(`history.pushState(null, '', ${JSON.stringify(path)}); window.dispatchEvent(new PopStateEvent('popstate'));`);
  await session.waitFor(`return location.pathname === ${JSON.stringify(path)} && (${ready})`, { timeout: 30000 });
}

const itemKeys = (session) => session.execute(`return [...document.querySelectorAll('[data-foryou-item]')].map((e) => e.getAttribute('data-foryou-item'))`);
const pageText = (session) => session.execute('return document.querySelector("main").innerText');

test('For You ranks the favourite boards first, and a slower older load does not win', async () => {
  const favourites = ['g', 'wsg', 'b'];
  const { session, close } = await launchApp({ home: homeWith({ favoriteBoards: favourites, showNsfw: true, blurNsfw: true, theme: 'light' }) });
  try {
    // The cards come as their catalogs do: wait for the whole list.
    await go(session, '/foryou', 'document.querySelectorAll("[data-foryou-item]").length >= 20 && /^\\d+ threads$/.test(document.querySelector("[data-testid=foryou-count]").textContent)');
    const text = await pageText(session);
    assert.match(text, /Scanned 18 boards/);
    assert.match(text, /Ranked \d+ candidates/);
    assert.match(text, /Updated \d/);
    const keys = await itemKeys(session);
    assert.equal(new Set(keys).size, keys.length, 'no thread twice');
    assert.ok(keys.length <= 36);
    // The first pass takes three of each board: the favourites' bonuses put theirs first.
    assert.deepEqual([...new Set(keys.slice(0, 9).map((k) => k.split('/')[0]))].sort(), [...favourites].sort());
    assert.ok(keys.some((k) => k.startsWith('b/')), 'NSFW favourite shown while NSFW is on');
    // /b/'s cards are veiled; a card opens its thread.
    assert.match(await session.execute(`return document.querySelector('[data-foryou-item^="b/"]').innerText`), /Click to reveal/);
    const first = keys.find((k) => k.startsWith('g/'));
    assert.ok(await session.execute(`return !!document.querySelector('[data-foryou-item="${first}"] a[href="/board/g/thread/${first.split('/')[1]}"]')`));
    await saveShot(session, 'foryou');

    // A forced refresh whose /b/ catalog answers late, then NSFW off: /b/ leaves at once...
    await fixture.post('fault', { path: '/api/b/catalog.json', delayMs: 6000, times: 1 });
    await session.click(await session.find('button[title="Refresh For You"]'));
    await session.waitFor('return document.querySelector("[data-testid=foryou-count]").textContent === "Refreshing..."');
    const toggledAt = Date.now();
    await session.click(await session.find('button[title="Toggle NSFW visibility"]'));
    await session.waitFor(`return ![...document.querySelectorAll('[data-foryou-item]')].some((e) => e.getAttribute('data-foryou-item').startsWith('b/'))`, { timeout: 2000 });
    await session.waitFor(`return /^\\d+ threads$/.test(document.querySelector("[data-testid=foryou-count]").textContent)`, { timeout: 20000 });
    const safe = await itemKeys(session);
    assert.ok(safe.length > 0 && !safe.some((k) => k.startsWith('b/')));
    // ... and the older load, ending last, does not bring it back.
    await sleep(Math.max(0, 6500 - (Date.now() - toggledAt)));
    await sleep(500);
    assert.deepEqual(await itemKeys(session), safe);
    assert.match(await pageText(session), /Scanned 18 boards/);

    await session.cmd('POST', '/window/rect', { width: 800, height: 600 });
    await session.waitFor('return window.innerWidth <= 800');
    assert.ok(await session.execute('const m = document.querySelector("main"); return m.scrollWidth <= m.clientWidth'), 'no sideways overflow at 800x600');
    await saveShot(session, 'foryou-800x600');
  } finally {
    await close();
  }
});

test('For You on a fresh profile shows the first catalogs\' cards while another catalog is still on its way', async () => {
  await fixture.post('reset');
  // A fresh profile: the built-in favourites, /g/ among them, and no history.
  await fixture.post('fault', { path: '/api/g/catalog.json', stall: true });
  const { session, close } = await launchApp({ home: homeWith({ theme: 'light' }) });
  try {
    await go(session, '/foryou', 'document.querySelectorAll("[data-foryou-item]").length >= 6');
    assert.equal(await session.execute('return document.querySelector("[data-testid=foryou-count]").textContent'), 'Refreshing...');
    assert.match(await pageText(session), /Updated Not updated yet/);
    assert.equal(await session.execute('return !!document.querySelector("[data-testid=foryou-skeleton]")'), false);
    const early = await itemKeys(session);
    assert.ok(!early.some((k) => k.startsWith('g/')), 'no card of the catalog still on its way');
    await saveShot(session, 'foryou-first-catalogs');
    // The held catalog's connection ends (the fault gone): the load completes.
    await fixture.post('reset');
    await session.waitFor(`return /^\\d+ threads$/.test(document.querySelector("[data-testid=foryou-count]").textContent)`, { timeout: 30000 });
    assert.match(await pageText(session), /Updated \d/);
  } finally {
    await close();
    await fixture.post('reset');
  }
});

test('the video feed plays the current slide and keeps players on it and its neighbours', async () => {
  const { session, close } = await launchApp({ home: homeWith({ theme: 'dark', showNsfw: false }) });
  try {
    await go(session, '/video', 'document.querySelectorAll("[data-slide]").length > 3');
    const info = await session.execute(`
      const slides = [...document.querySelectorAll('[data-slide]')];
      return { ids: slides.map((s) => s.getAttribute('data-slide-id')), text: document.querySelector('[data-testid=video-feed-scroller]').innerText,
               count: document.querySelector('[data-testid=video-feed-count]').textContent };`);
    assert.equal(new Set(info.ids).size, info.ids.length, 'one slide per thread');
    assert.equal(info.count, `${info.ids.length} videos`);
    assert.ok(!info.ids.some((id) => id.startsWith('gif-')), 'no NSFW board while NSFW is off');
    const times = (s) => info.text.split(s).length - 1;
    assert.equal(times('Feed: repeated thread'), 1);
    assert.equal(times('Feed: upper-case'), 0);
    for (const s of ['Feed: mp4 video', 'Feed: mov video', 'Feed: webm video']) assert.equal(times(s), 1, s);
    assert.deepEqual(await session.execute(`return [...document.querySelectorAll('[data-slide]')].filter((s) => s.querySelector('video')).map((s) => +s.dataset.slide)`), [0, 1]);

    await session.waitFor('const v = document.querySelector("[data-slide=\\"0\\"] video"); return !!v && !!v.src', { timeout: 20000 });
    await session.click(await session.find('[data-slide="0"] [data-feed-player]'));
    await session.waitFor('const v = document.querySelector("[data-slide=\\"0\\"] video"); return v.currentTime > 0 && !v.paused', { timeout: 15000 });
    assert.equal(await session.execute('return document.querySelector("[data-slide=\\"0\\"] [data-feed-player]").dataset.playing'), 'true');
    await saveShot(session, 'video-feed');

    await session.execute('const s = document.querySelector("[data-testid=video-feed-scroller]"); s.scrollTop = s.clientHeight;');
    await session.waitFor('return !!document.querySelector("[data-slide=\\"2\\"] video")');
    assert.equal(await session.execute('return document.querySelector("[data-slide=\\"0\\"] video").paused'), false, 'the slide left keeps playing');
    await session.execute('const s = document.querySelector("[data-testid=video-feed-scroller]"); s.scrollTop = 2 * s.clientHeight;');
    await session.waitFor('return !document.querySelector("[data-slide=\\"0\\"] video") && !!document.querySelector("[data-slide=\\"3\\"] video")');
    assert.equal(await session.execute('return document.querySelectorAll("video").length'), 3);
    await saveShot(session, 'video-feed-scrolled');
  } finally {
    await close();
  }
});
