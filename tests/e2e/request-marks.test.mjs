// What the page's requests say about themselves, in the real host against the
// fixture: the requests Home makes for its pictures carry the background mark
// and the catalog a person opens does not; a thread opened while its hover
// prefetch is held up goes as its own request; 4chan's pictures go out without a
// Referer; a failure the proxy names (X-Driftwell-Failure) is shown as its
// sentence over the status line in the catalog's and the thread's empty
// states. Screenshots: both empty states, light and dark, 800x600 and
// 1400x900, font scale 1 and 1.5.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test --test-concurrency=1 tests/e2e/request-marks.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithSettings, launchApp, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile({ updateBanner: false });

const SHOWCASE = 100040000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function upstreamLog(host) {
  return (await (await fetch(`${fixture.control}/upstream-log?host=${host}`)).json()).entries;
}
const resetLog = () => fixture.post('upstream-log/reset', {});
/** Forgets counts, logs and faults; the update feed offers nothing, so no banner covers the window. */
async function resetFixture() {
  await fixture.post('reset');
  await fixture.post('update', { mode: 'none' });
}
const marked = (entry) => entry.headers['x-driftwell-background'] === '1';

test("Home's picture requests are marked as background, the catalog opened is not, and 4chan's pictures carry no Referer", async () => {
  await resetFixture();
  await resetLog();
  const app = await launchApp({ home: homeWithSettings({ favoriteBoards: ['g', 'diy'] }) });
  try {
    const { session } = app;
    await session.waitFor('return document.querySelectorAll("[data-testid=board-preview] img").length >= 3', { timeout: 30000 });
    await sleep(500);
    const home = (await upstreamLog('proxy')).filter((e) => e.path.endsWith('/catalog.json'));
    assert.ok(home.length >= 3, JSON.stringify(home.map((e) => e.path)));
    assert.deepEqual(home.filter((e) => !marked(e)).map((e) => e.url), [], 'every catalog request of Home is one fetched ahead');

    await resetLog();
    await session.get(`${appOrigin}/board/diy`);
    await session.waitFor('return document.querySelectorAll("[data-testid=thread-card]").length >= 20', { timeout: 30000 });
    const opened = (await upstreamLog('proxy')).filter((e) => e.path.endsWith('/diy/catalog.json'));
    assert.ok(opened.some((e) => !marked(e)), `the catalog opened goes as the user's: ${JSON.stringify(opened.map((e) => e.headers))}`);

    const pictures = await upstreamLog('fourchanImage');
    assert.ok(pictures.length > 0, 'the page loaded pictures from 4chan\'s image host');
    assert.deepEqual(pictures.filter((e) => e.headers.referer !== undefined).map((e) => [e.path, e.headers.referer]), []);
  } finally {
    await app.close();
  }
});

test('a thread opened while its hover prefetch is held up sends its own request and opens without waiting for it', async () => {
  await resetFixture();
  const path = `/api/g/thread/${SHOWCASE}.json`;
  // The first request for the thread (the hover's) is answered only much later.
  await fixture.post('fault', { path, delayMs: 60000, times: 1 });
  const app = await launchApp();
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/g`);
    const card = `[data-testid=thread-card][data-thread="${SHOWCASE}"]`;
    await session.waitFor(`return !!document.querySelector('${card}')`, { timeout: 30000 });
    await resetLog();
    await session.execute(`document.querySelector('${card}').scrollIntoView({ block: 'center' }); return true`);
    await sleep(300);
    const box = await session.execute(`const r = document.querySelector('${card}').getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]`);
    await session.mouse([{ type: 'pointerMove', x: box[0], y: box[1], origin: 'viewport', duration: 0 }]);
    const threadLog = async () => (await upstreamLog('proxy')).filter((e) => e.path === path);
    for (let i = 0; i < 200 && (await threadLog()).length === 0; i++) await sleep(50);
    const hovered = await threadLog();
    assert.equal(hovered.length, 1, 'the hover asked for the thread');
    assert.ok(marked(hovered[0]), 'the hover prefetch is marked as background');

    await session.click(await session.find(card));
    await session.waitFor('return document.querySelectorAll("[data-testid=thread-rows] [id^=p]").length >= 2', { timeout: 30000 });
    const both = await threadLog();
    assert.equal(both.length, 2, JSON.stringify(both));
    assert.ok(!marked(both[1]), "the open's own request goes as the user's");
    assert.equal(both[0].status, null, 'the thread opened while the hover request was still held');
    await session.releaseActions();
  } finally {
    await app.close();
  }
});

const looks = [
  { theme: 'dark', width: 1400, height: 900, fontScale: 1 },
  { theme: 'light', width: 800, height: 600, fontScale: 1 },
  { theme: 'light', width: 1400, height: 900, fontScale: 1.5 },
  { theme: 'dark', width: 800, height: 600, fontScale: 1.5 },
];

const emptyState = (session) =>
  session.execute(`const detail = document.querySelector('[data-testid=empty-state-detail]');
    const card = detail && detail.closest('div');
    return detail ? { title: card.querySelector('h2')?.textContent, description: detail.previousElementSibling?.textContent, detail: detail.textContent } : null`);

test('a failure the proxy names is shown as its sentence over the status line, in the catalog and in the thread', async () => {
  await resetFixture();
  await fixture.post('fault', {
    path: '/api/diy/catalog.json',
    status: 503,
    json: { error: '4chan answered with a browser check that Driftwell cannot pass.' },
    headers: { 'X-Driftwell-Failure': 'challenge' },
  });
  await fixture.post('fault', {
    path: `/api/g/thread/${SHOWCASE}.json`,
    status: 404,
    json: { error: '4chan no longer has this thread.' },
    headers: { 'X-Driftwell-Failure': 'gone' },
  });
  for (const look of looks) {
    const { theme, width, height, fontScale } = look;
    const name = `${theme}-${width}x${height}-font${fontScale}`;
    const app = await launchApp({ home: homeWithSettings({ theme, fontScale }) });
    try {
      const { session } = app;
      await session.setWindowRect({ width, height }).catch(() => {});
      await session.get(`${appOrigin}/board/diy`);
      await session.waitFor('return !!document.querySelector("[data-testid=empty-state-detail]")', { timeout: 30000 });
      assert.deepEqual(await emptyState(session), {
        title: 'Could not load this catalog',
        description: '4chan answered with a browser check that Driftwell cannot pass.',
        detail: 'Failed to fetch catalog: 503',
      }, name);
      await sleep(400);
      await saveShot(session, `failure-catalog-challenge-${name}`);

      await session.get(`${appOrigin}/board/g/thread/${SHOWCASE}`);
      await session.waitFor('return document.querySelector("[data-testid=empty-state-detail]")?.textContent === "Failed to fetch thread: 404"', { timeout: 30000 });
      assert.deepEqual(await emptyState(session), {
        title: 'Could not load this thread',
        description: '4chan no longer has this thread.',
        detail: 'Failed to fetch thread: 404',
      }, name);
      await sleep(400);
      await saveShot(session, `failure-thread-gone-${name}`);
    } finally {
      await app.close();
    }
  }
});
