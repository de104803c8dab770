import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

const LOAD = `
  const done = arguments[arguments.length - 1];
  (async () => {
    const hook = window.__DW_TEST_DATA__;
    const lists = {};
    for (const source of hook.sources) {
      const boards = await hook.fetchBoardList(true, source);
      lists[source] = boards.length;
    }
    const catalog = await hook.fetchCatalogThreads('g', true, '4chan');
    const thread = await hook.fetchThreadPosts('g', catalog[0].no, true, '4chan');
    return { lists, catalog: catalog.length, opNo: catalog[0].no, thread: thread.length, firstNo: thread[0].no };
  })().then(done, (e) => done({ message: String(e && e.message || e) }));
`;

test('the page loads every source board list, a catalog and a thread through the native HTTP service', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.waitFor('return !!window.__DW_TEST_DATA__');
    await fixture.post('reset');
    const r = await session.executeAsync(LOAD);
    assert.equal(r.message, undefined, r.message);
    assert.deepEqual(Object.keys(r.lists).sort(), ['2chan', '4chan', '8kun', 'endchan', 'kohlchan', 'lainchan']);
    for (const [source, n] of Object.entries(r.lists)) assert.ok(n > 0, `${source} has no boards`);
    assert.ok(r.catalog >= 100, `catalog has ${r.catalog} threads`);
    assert.equal(r.firstNo, r.opNo);
    assert.ok(r.thread >= 1);
    const { counts } = await fixture.counts();
    const tokenPosts = Object.entries(counts).filter(([k]) => k.includes('/api/auth/token')).reduce((a, [, v]) => a + v, 0);
    assert.equal(tokenPosts, 1, JSON.stringify(counts));
  } finally {
    await app.close();
  }
});
