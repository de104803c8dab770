// Each of the six sources read through the built-in proxy (DW_BUILTIN_PROXY=1)
// from the engine fixtures on its own host keys: Home's board list, a
// catalog, a thread whose quote link opens its preview, a picture in the
// media viewer (relayed from the source's media host for all but 4chan), a
// thread the source no longer has and a catalog answered by a browser check,
// each shown as the page's plain sentence. The proxy fixture answers no data
// request. Saves each source's catalog and thread.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test --test-concurrency=1 tests/e2e/builtin-proxy-sources.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { homeWithSettings, launchApp } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import {
  SOURCES, closeViewer, openCatalog, openFirstPicture, openQuotePreview, openThread, proxiedRequests, saveShot, upstream,
} from './builtin-proxy-lib.mjs';

const fixture = fixtureForFile({ updateBanner: false });

const THUMB = /\/thumb\/|\/t_|\d+s\.jpg$/;
const only = process.env.DW_SOURCES ? process.env.DW_SOURCES.split(',') : null;

/** The text of the page once `re` matches it. */
async function waitForMatch(session, re, timeout = 30000) {
  await session.waitFor(`return new RegExp(${JSON.stringify(re.source)}).test(document.body.innerText)`, { timeout });
  return session.execute('return document.body.innerText');
}

for (const s of SOURCES.filter((x) => !only || only.includes(x.source))) {
  test(`${s.name} through the built-in proxy: Home, a catalog, a thread and its quote preview, a picture, a gone thread, a browser check`, async () => {
    await fixture.post('reset', {});
    await fixture.post('update', { mode: 'none' });
    // The second board's catalog answers a browser check from the start, so no
    // answer of it is kept from Home's previews.
    await fixture.post('fault', { source: s.source, ...s.catalogPath, challenge: true });
    const app = await launchApp({
      home: homeWithSettings({ selectedSource: s.source, showNsfw: true, theme: 'light' }),
      env: { DW_BUILTIN_PROXY: '1', DW_PROXY_PACING_MS: '20' },
    });
    try {
      const { session } = app;
      await session.setWindowRect({ width: 1400, height: 900 }).catch(() => {});

      // Home lists the source's boards.
      await session.waitFor(
        `return [...document.querySelectorAll('[data-testid=board-card]')].some((c) => c.textContent.includes(${JSON.stringify(s.title)}))`,
        { timeout: 30000 },
      );

      // A catalog, from the engine's own catalog path.
      const threads = await openCatalog(session, s.board);
      assert.ok(threads.length >= 5, `${threads.length} cards`);
      await saveShot(session, `builtin-${s.source}-catalog`);
      const dataPaths = (await Promise.all(s.data.map((h) => upstream(fixture, h)))).flat().map((e) => e.url ?? e.path);
      assert.ok(dataPaths.some((p) => /catalog|mode=cat/.test(p)), `the catalog came from the engine: ${dataPaths.join(', ')}`);

      // A thread whose quote link opens the quoted post's preview.
      let opened = null;
      for (const no of threads.slice(2, 8)) {
        const posts = await openThread(session, s.board, no);
        assert.equal(posts[0], no, 'the opening post comes first');
        const hasQuote = await session.execute(
          `const shown = new Set([...document.querySelectorAll('[data-testid=thread-rows] article[data-post-no]')].map((a) => a.dataset.postNo));
           return [...document.querySelectorAll('[data-testid=thread-rows] .comment-content button[data-quote]')].some((b) => shown.has(b.dataset.quote));`,
        );
        if (hasQuote) {
          opened = no;
          break;
        }
      }
      assert.ok(opened, 'one of the threads holds a quote link to its own posts');
      await saveShot(session, `builtin-${s.source}-thread`);
      const quoted = await openQuotePreview(session);
      assert.ok(quoted > 0);
      await saveShot(session, `builtin-${s.source}-quote-preview`);

      // A picture in the media viewer: its full file comes from the source's media host.
      const before = new Map();
      for (const h of s.media) before.set(h, (await upstream(fixture, h)).length);
      await openFirstPicture(session);
      await saveShot(session, `builtin-${s.source}-viewer`);
      const files = [];
      for (const h of s.media) files.push(...(await upstream(fixture, h)).slice(before.get(h)).filter((e) => !THUMB.test(e.path)));
      assert.ok(files.some((e) => e.method === 'GET' && e.status === 200 || e.status === 206), `a full file from ${s.media.join(' or ')}: ${JSON.stringify(files.map((e) => [e.path, e.status]))}`);
      await closeViewer(session);

      // A thread the source no longer has: the page says so in words.
      const gone = threads.find((no) => no !== opened && no !== threads[0] && no !== threads[1]);
      for (const f of s.threadPaths(gone)) await fixture.post('fault', { source: s.source, ...f, gone: true });
      await session.get(`driftwell://localhost/board/${encodeURIComponent(s.board)}/thread/${gone}`);
      const goneText = await waitForMatch(session, /no longer has this thread|is no longer on/);
      assert.doesNotMatch(goneText, /JSON|Unexpected token|SyntaxError/);
      assert.match(goneText, /Failed to fetch thread: 404/);

      // A catalog answered by a browser check.
      await session.get(`driftwell://localhost/board/${encodeURIComponent(s.other)}`);
      const checked = await waitForMatch(session, new RegExp(`${s.name.replace('/', '\\/')} answered with a browser check that Driftwell cannot pass\\.`));
      assert.doesNotMatch(checked, /JSON|Unexpected token|SyntaxError/);
      await saveShot(session, `builtin-${s.source}-challenge`);

      // Every data request went to the source's own host, none to the proxy fixture.
      assert.deepEqual(await proxiedRequests(fixture), []);
    } finally {
      await app.close();
    }
  });
}
