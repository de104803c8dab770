// Views that wait on several answers, through the built-in proxy at the
// sources' real request intervals (no DW_PROXY_PACING_MS): a source switch
// made while a thread is open keeps the board the new source lists (the
// thread dropped) and leaves one it lacks for Home; and For You on a fresh
// profile shows the first catalogs' cards while 4chan's paced host still
// owes it the others.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test --test-concurrency=1 tests/e2e/builtin-proxy-paced-views.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithSettings, launchApp } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import { proxiedRequests, saveShot, upstream } from './builtin-proxy-lib.mjs';

const fixture = fixtureForFile({ updateBanner: false });

async function fresh() {
  await fixture.post('reset', {});
  await fixture.post('update', { mode: 'none' });
}

const builtin = { DW_BUILTIN_PROXY: '1' };
const cards = '[data-testid=thread-card]';
const onPath = (session, path) => session.waitFor(`return location.pathname === ${JSON.stringify(path)}`, { timeout: 30000 });
const cardsShown = (session) => session.waitFor(`return document.querySelectorAll(${JSON.stringify(cards)}).length > 0`, { timeout: 30000 });
const chooseSource = async (session, name) => session.click(await session.find(`[title="Switch source to ${name}"]`));
const mainText = (session) => session.execute('return document.querySelector("main").innerText');

test('a source switch through the paced built-in proxy keeps a board the new source lists and leaves one it lacks for Home', async () => {
  await fresh();
  const app = await launchApp({ home: homeWithSettings({ showNsfw: true, selectedSource: '4chan', theme: 'light' }), env: builtin });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/v`);
    await cardsShown(session);
    await session.click(await session.find(cards));
    await session.waitFor('return location.pathname.startsWith("/board/v/thread/")', { timeout: 30000 });
    await chooseSource(session, '8kun');
    await onPath(session, '/board/v');
    await cardsShown(session);
    await session.waitFor('return !document.querySelector("[data-testid=thread-pane]")');
    assert.doesNotMatch(await mainText(session), /Could not load/);
    assert.ok((await upstream(fixture, 'eightkun')).some((e) => e.path === '/v/catalog.json'), "8kun's own catalog of /v/");

    await chooseSource(session, 'Lainchan');
    await onPath(session, '/');
    await session.waitFor('return !!document.querySelector("[data-testid=board-card][data-board=\\"sec\\"]")', { timeout: 30000 });
    assert.doesNotMatch(await mainText(session), /Could not load this catalog|Failed to fetch catalog/);
    await saveShot(session, 'builtin-paced-source-switch-home');
    assert.deepEqual(await proxiedRequests(fixture), []);
  } finally {
    await app.close();
  }
});

test('For You through the paced built-in proxy shows the first catalogs\' cards before the last one has come', async () => {
  await fresh();
  // A fresh profile: the built-in favourites, all on 4chan's one paced data host.
  const app = await launchApp({ home: homeWithSettings({ theme: 'light' }), env: builtin });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/foryou`);
    await session.waitFor('return document.querySelectorAll("[data-foryou-item]").length > 0', { timeout: 30000 });
    const catalogsThen = (await upstream(fixture, 'fourchanApi')).filter((e) => /\/catalog\.json$/.test(e.path)).length;
    assert.equal(await session.execute('return document.querySelector("[data-testid=foryou-count]").textContent'), 'Refreshing...');
    await saveShot(session, 'builtin-paced-foryou-first-catalogs');
    await session.waitFor('return /^\\d+ threads$/.test(document.querySelector("[data-testid=foryou-count]").textContent)', { timeout: 60000 });
    const catalogsAtEnd = (await upstream(fixture, 'fourchanApi')).filter((e) => /\/catalog\.json$/.test(e.path)).length;
    assert.ok(catalogsThen < catalogsAtEnd, `cards shown after ${catalogsThen} of ${catalogsAtEnd} catalogs`);
    assert.deepEqual(await proxiedRequests(fixture), []);
  } finally {
    await app.close();
  }
});
