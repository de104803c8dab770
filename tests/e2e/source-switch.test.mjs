// Switching source on a board page, and a token the proxy refuses, in the
// real host: the page never stays on a board the new source lacks, and a
// revoked token is renewed by the next request instead of failing every
// catalog until it would have run out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithSettings, launchApp, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile({ updateBanner: false });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const onPath = (session, path) => session.waitFor(`return location.pathname === ${JSON.stringify(path)}`, { timeout: 20000 });
const cardsShown = (session) => session.waitFor('return document.querySelectorAll("[data-testid=thread-card]").length > 0', { timeout: 20000 });
const chooseSource = async (session, name) => session.click(await session.find(`[title="Switch source to ${name}"]`));
const mainText = (session) => session.execute('return document.querySelector("main").innerText');

test('a source switch keeps a board the new source lists (its thread dropped) and leaves one it lacks for Home', async () => {
  const app = await launchApp({ home: homeWithSettings({ showNsfw: true, selectedSource: '4chan' }) });
  try {
    const { session } = app;
    // 4chan's /v/ with a thread open: 8kun has a /v/ too.
    await session.get(`${appOrigin}/board/v`);
    await cardsShown(session);
    await session.click(await session.find("[data-testid=thread-card]"));
    await session.waitFor('return location.pathname.startsWith("/board/v/thread/")', { timeout: 20000 });
    await chooseSource(session, '8kun');
    await onPath(session, '/board/v');
    await cardsShown(session);
    await session.waitFor('return !!document.querySelector("[data-testid=thread-placeholder]")');
    await saveShot(session, 'source-switch-kept-board');
    assert.doesNotMatch(await mainText(session), /Could not load/);
    // Back leaves the catalog for what came before the thread, never the other source's thread.
    await session.execute('history.back(); return true');
    await sleep(300);
    assert.doesNotMatch(await session.execute('return location.pathname'), /\/thread\//);

    // 8kun's /v/, then Lainchan, which has no /v/: Home, with Lainchan's boards.
    await session.get(`${appOrigin}/board/v`);
    await cardsShown(session);
    await chooseSource(session, 'Lainchan');
    await onPath(session, '/');
    await session.waitFor('return !!document.querySelector("[data-testid=board-card][data-board=\\"sec\\"]")', { timeout: 20000 });
    assert.doesNotMatch(await mainText(session), /Could not load this catalog|Failed to fetch catalog/);
    for (const [w, h] of [[1400, 900], [800, 600]]) {
      await session.setWindowRect({ width: w, height: h });
      await sleep(500);
      await saveShot(session, `source-switch-home-${w}x${h}`);
    }
  } finally {
    await app.close();
  }
});

test('a board list that fails after a switch brings the user Home, where its error and Retry are', async () => {
  const app = await launchApp({ home: homeWithSettings({ showNsfw: true, selectedSource: '4chan' }) });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/g`);
    await cardsShown(session);
    const { fault } = await fixture.post('fault', { path: '/api/boards.json', query: 'source=endchan', status: 503 });
    await chooseSource(session, 'Endchan');
    await onPath(session, '/');
    await session.waitFor('return document.querySelector("main").innerText.includes("Could not load the boards")', { timeout: 20000 });
    assert.equal(await session.execute('return !!document.querySelector("[data-testid=sidebar-boards-error]")'), false, 'shown once, on Home');
    await saveShot(session, 'source-switch-failed-list');
    await fetch(`${fixture.control}/fault/${fault.id}`, { method: 'DELETE' });
  } finally {
    await app.close();
  }
});

test('a revoked token is renewed: the next catalog and relayed image load, and a second refusal is shown', async () => {
  // A token with a lifetime is kept by the page (one without is asked for anew each time).
  await fixture.post('token', { expiresIn: 3600 });
  const app = await launchApp({ home: homeWithSettings({ showNsfw: true, selectedSource: '8kun' }) });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/tech`);
    await cardsShown(session);
    await fixture.post('token', { revoke: true });
    // Through the page's own links: no reload, so the page keeps its cached token.
    await session.execute('document.querySelector("[data-testid=sidebar] a[href=\\"/board/v\\"]").click(); return true');
    await onPath(session, '/board/v');
    await cardsShown(session);
    await session.waitFor('return [...document.querySelectorAll("[data-testid=thread-card] img")].some((i) => i.src.startsWith("blob:") && i.naturalWidth > 0)', { timeout: 20000 });
    assert.doesNotMatch(await mainText(session), /refused/);
    await saveShot(session, 'token-renewed-catalog');

    // Every token refused (each one lives 0 s): the request is tried twice, then the failure is shown.
    await fixture.post('token', { revoke: true, validFor: 0 });
    const { last } = await (await fetch(`${fixture.control}/log`)).json().then((l) => ({ last: l.entries.at(-1)?.seq ?? 0 }));
    await session.execute('document.querySelector("[data-testid=sidebar] a[href=\\"/board/film\\"]").click(); return true');
    await session.waitFor('return document.querySelector("main").innerText.includes("The server refused the request")', { timeout: 20000 });
    const { entries } = await (await fetch(`${fixture.control}/log?since=${last}`)).json();
    const catalogTries = entries.filter((e) => e.url.includes('catalog?board=film&')).length;
    assert.equal(catalogTries, 2, JSON.stringify(entries.map((e) => e.url)));
  } finally {
    await fixture.post('reset', { tokens: true });
    await app.close();
  }
});
