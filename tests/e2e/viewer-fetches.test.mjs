// The media viewer fetches each picture once: stepping forward through ten
// fixture images and back again, every full image and every thumbnail is
// served by the image host once, however many elements (the stage, the
// neighbour preload) show or decode it. The web view's memory and disk caches
// keep what it has fetched.
//
//   DW_TEST_BUILD=build/test xvfb-run -a node --test tests/e2e/viewer-fetches.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp, makeHome, runInPage } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

const imageHost = `http://127.0.0.1:${Number(process.env.DW_FIXTURE_BASE_PORT || 28100) + 2}`;
const COUNT = 10;
const tims = Array.from({ length: COUNT }, (_, i) => 1720000000000 + i);

const shownCondition = (url) => `
  const img = document.querySelector('[data-testid=media-full]');
  return !!img && img.getAttribute('src') === ${JSON.stringify(url)} && img.complete && img.naturalWidth > 0;`;

test('viewer: one request per image and per thumbnail over a run forward and back', async () => {
  const app = await launchApp({ home: makeHome('dw-e2e-viewer-fetches-') });
  try {
    const { session } = app;
    await runInPage(session, ['__DW_TEST_LIBRARY__.stores'], `async (s, tims) => {
      const base = ${JSON.stringify(imageHost)};
      s.mediaViewer.getState().openMedia(tims.map((tim, i) => ({
        url: base + '/g/' + tim + '.jpg', thumbnailUrl: base + '/g/' + tim + 's.jpg', type: 'image',
        post: { no: i + 1, resto: 100, ext: '.jpg', time: 1700000000 }, boardId: 'g', filename: 'pic' + i, width: 800, height: 600,
      })), 0);
    }`, tims);
    const order = [...tims.keys(), ...[...tims.keys()].reverse().slice(1)];
    let at = 0;
    for (const index of order) {
      const key = index > at ? 'ArrowRight' : 'ArrowLeft';
      if (index !== at) await session.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: '${key}', bubbles: true, cancelable: true }))`);
      at = index;
      await session.waitFor(shownCondition(`${imageHost}/g/${tims[index]}.jpg`), { timeout: 15000 });
    }
    // Let the last neighbour preloads finish before counting.
    await new Promise((r) => setTimeout(r, 500));
    const { counts } = await fixture.counts();
    const served = (path) => counts[`fourchanImage GET ${path}`] ?? 0;
    const table = tims.map((tim) => [tim, served(`/g/${tim}.jpg`), served(`/g/${tim}s.jpg`)]);
    assert.deepEqual(
      table.filter(([, full, thumb]) => full !== 1 || thumb > 1),
      [],
      `requests per image (full, thumbnail): ${JSON.stringify(table)}`,
    );
  } finally {
    await app.close();
  }
});
