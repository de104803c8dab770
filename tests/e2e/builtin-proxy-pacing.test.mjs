// The built-in proxy's pacing on 4chan's data host, read from the order and
// arrival of the requests the stand-in host sees: at the real interval no two
// requests come less than a second apart while ten threads are opened; and
// with Home's previews queued behind the interval, a catalog the user opens
// goes ahead of them (at most the one background request already due comes
// first), and the page's background mark never reaches the host.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test --test-concurrency=1 tests/e2e/builtin-proxy-pacing.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, launchApp } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import { openCatalog, openThread, proxiedRequests, sleep, upstream } from './builtin-proxy-lib.mjs';

const fixture = fixtureForFile({ updateBanner: false });

// Arrival times are the stand-in host's; two starts a full interval apart
// may arrive a few milliseconds closer on a busy machine.
const ARRIVAL_SLACK_MS = 25;

const catalogs = (log) => log.filter((e) => /^\/[^/]+\/catalog\.json$/.test(e.path));

async function waitForLog(host, done, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const log = await upstream(fixture, host);
    if (done(log)) return log;
    if (Date.now() > end) throw new Error(`the ${host} log did not get there: ${log.map((e) => e.path).join(', ')}`);
    await sleep(50);
  }
}

/** The work-safe boards of 4chan's list, in its order (what Home shows and previews in the test build). */
async function workSafeBoards() {
  const { boards } = await (await fetch(`http://127.0.0.1:${fixture.ports.fourchanApi}/boards.json`)).json();
  return boards.filter((b) => b.ws_board === 1).map((b) => b.board);
}

test('at the real interval, no two requests reach 4chan\'s data host less than a second apart while ten threads open', async () => {
  await fixture.post('reset', {});
  await fixture.post('update', { mode: 'none' });
  const app = await launchApp({ env: { DW_BUILTIN_PROXY: '1' } });
  try {
    const { session } = app;
    const threads = await openCatalog(session, 'g');
    const opened = threads.filter((no) => no !== 100010000).slice(0, 10);
    assert.equal(opened.length, 10);
    for (const no of opened) await openThread(session, 'g', no);
    const log = await upstream(fixture, 'fourchanApi');
    for (const no of opened) assert.ok(log.some((e) => e.path === `/g/thread/${no}.json`), `thread ${no} was asked for`);
    const gaps = log.slice(1).map((e, k) => [e.at - log[k].at, log[k].path, e.path]);
    const close = gaps.filter(([gap]) => gap < 1000 - ARRIVAL_SLACK_MS);
    assert.deepEqual(close, [], `requests closer than a second: ${JSON.stringify(close)}`);
    assert.ok(log.length >= 12, `${log.length} requests`);
    for (const e of log) assert.equal(e.headers['x-driftwell-background'], undefined, e.path);
    assert.deepEqual(await proxiedRequests(fixture), []);
  } finally {
    await app.close();
  }
});

test('a catalog the user opens while Home\'s previews wait for the paced host goes ahead of them', async () => {
  const safe = await workSafeBoards();
  await fixture.post('reset', {});
  await fixture.post('update', { mode: 'none' });
  const app = await launchApp({ env: { DW_BUILTIN_PROXY: '1', DW_PROXY_PACING_MS: '800' } });
  try {
    const { session } = app;
    // Home and the sidebar have started on their previews.
    const early = await waitForLog('fourchanApi', (log) => catalogs(log).length >= 3);
    const asked = new Set(early.map((e) => e.path));
    // A board Home lists but has not reached yet; its catalog is still queued behind the interval (or not asked for).
    const board = safe.filter((b) => !asked.has(`/${b}/catalog.json`)).at(-1);
    assert.ok(board, 'a board Home has not reached');
    const navigatedAt = Date.now();
    await session.get(`${appOrigin}/board/${board}`);
    await session.waitFor("return document.querySelectorAll('[data-testid=catalog-card], [data-testid=thread-card]').length > 0", { timeout: 30000 });
    const path = `/${board}/catalog.json`;
    // Background catalogs still come after the user's: they were waiting when it went ahead.
    const log = await waitForLog('fourchanApi', (l) => {
      const k = l.findIndex((e) => e.path === path);
      return k >= 0 && catalogs(l.slice(k + 1)).length >= 2;
    });
    const after = log.filter((e) => e.at >= navigatedAt);
    const k = after.findIndex((e) => e.path === path);
    assert.ok(k >= 0 && k <= 1, `the user's catalog came ${k + 1}. after the click: ${after.map((e) => e.path).join(', ')}`);
    assert.equal(log.filter((e) => e.path === path).length, 1, 'one request for the catalog');
    for (const e of log) assert.equal(e.headers['x-driftwell-background'], undefined, e.path);
  } finally {
    await app.close();
  }
});
