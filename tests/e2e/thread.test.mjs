// The thread page in the real host against the fixture: opened from the
// catalog it records history and marks a watched thread seen (both still
// there after a restart), a grown thread shows "<n> new posts" after the
// automatic refresh, the view modes switch, and the hostile-markup thread
// renders as text only, and filter rules hide and highlight its posts as they
// are added. Screenshots: each view mode, a filtered thread and the hostile
// thread.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test --test-concurrency=1 tests/e2e/thread.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithSettings, homeWithStores, launchApp, saveShot, storedState, withStores } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import { showcaseReplies } from '../fixtures/data/threads.mjs';

const fixture = fixtureForFile();

const SHOWCASE = 100040000;
const HOSTILE = 100020000;

const waitForPosts = (session, min = 2) =>
  session.waitFor(`return document.querySelectorAll('[data-testid=thread-rows] [id^=p]').length >= ${min}`, { timeout: 20000 });

async function click(session, css) {
  await session.click(await session.find(css));
}

test('a thread opened from the catalog records history, marks a watched thread seen across a restart, and shows new posts after a refresh', async () => {
  await fixture.post('reset');
  const watched = { id: `g/${SHOWCASE}`, boardId: 'g', threadNo: SHOWCASE, title: 'showcase', lastSeenReplyCount: 3, currentReplyCount: showcaseReplies, addedAt: 1, lastCheckedAt: 1 };
  const home = homeWithStores({ 'driftwell-watchlist-v1': { threads: [watched] } });
  let app = await launchApp({ home });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/g`);
    await session.waitFor(`return !!document.querySelector('[data-testid=thread-card][data-thread="${SHOWCASE}"]')`, { timeout: 40000 });
    await click(session, `[data-testid=thread-card][data-thread="${SHOWCASE}"]`);
    await session.waitFor(`return location.pathname === '/board/g/thread/${SHOWCASE}'`);
    await waitForPosts(session);
    const shown = await session.execute('return document.querySelectorAll("[data-testid=thread-rows] [id^=p]").length');

    await fixture.post('grow', { board: 'g', thread: SHOWCASE, count: 3 });
    await session.waitFor('return [...document.querySelectorAll("button")].some((b) => b.textContent === "3 new posts — click to scroll")', { timeout: 45000 });
    assert.equal(await session.execute('return document.querySelectorAll("[data-testid=thread-rows] [id^=p]").length'), shown + 3);
  } finally {
    await app.close();
  }

  const history = storedState(home, 'driftwell-history-v1').entries;
  assert.equal(history[0].id, `g/${SHOWCASE}`);
  assert.equal(history[0].lastReadPostNo, history[0].lastPostNo);
  assert.equal(storedState(home, 'driftwell-watchlist-v1').threads[0].lastSeenReplyCount, showcaseReplies);

  // After a restart the last-read position is still where the visit ended.
  app = await launchApp({ home });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/g/thread/${SHOWCASE}`);
    await waitForPosts(session);
    await session.waitFor(`return document.body.textContent.includes('Resume from post #${history[0].lastReadPostNo}')`);
  } finally {
    await app.close();
  }
  assert.equal(storedState(home, 'driftwell-watchlist-v1').threads[0].lastSeenReplyCount, showcaseReplies);
});

test('the view modes switch between posts, the media gallery and the compact list', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/g/thread/${SHOWCASE}`);
    await waitForPosts(session);
    assert.equal(await session.execute('return document.querySelector("[data-testid=thread-rows]").dataset.virtual'), 'false');
    await saveShot(session, 'thread-posts');
    const modes = { Gallery: 'thread-gallery', Compact: 'thread-compact', Posts: 'thread-rows' };
    for (const [label, testid] of Object.entries(modes)) {
      await session.execute(`[...document.querySelectorAll('[aria-label="View mode"] button')].find((b) => b.textContent === '${label}').click(); return true`);
      await session.waitFor(`return !!document.querySelector('[data-testid=${testid}]')`);
      if (label === 'Gallery') await session.waitFor('return document.querySelectorAll("[data-testid=gallery-tile] img").length > 0', { timeout: 15000 });
      if (label !== 'Posts') await saveShot(session, `thread-${label.toLowerCase()}`);
    }

    // The long thread is virtualised: far fewer rows in the page than posts.
    await session.get(`${appOrigin}/board/g/thread/100010000`);
    await session.waitFor('return document.querySelector("[data-testid=thread-rows]")?.dataset.virtual === "true"', { timeout: 30000 });
    const rows = await session.execute('return document.querySelectorAll("[data-testid=thread-rows] > [data-index]").length');
    assert.ok(rows > 0 && rows < 100, `${rows} rows in the page`);
    await saveShot(session, 'thread-long-virtual');
  } finally {
    await app.close();
  }
});

test('filter rules hide and highlight posts of the open thread as they are added, and give them back when removed', async () => {
  const app = await launchApp({ home: homeWithSettings({ showLinkPreviews: false }) });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/g/thread/${SHOWCASE}`);
    await waitForPosts(session);
    // Two words of the replies' comments, each found in one post of the
    // thread only: one to hide by keyword, one to highlight by an expression
    // with a counted repeat (the page's RegExp runs those written out).
    const picked = await session.execute(`
      const cards = [...document.querySelectorAll('[data-testid=thread-rows] article[data-post-no]')];
      const texts = cards.map((c) => c.innerText.toLowerCase());
      const onlyIn = (test) => { const at = texts.flatMap((t, i) => (test(t) ? [i] : [])); return at.length === 1 && at[0] > 0 ? cards[at[0]].dataset.postNo : null; };
      const words = [...new Set(cards.slice(1).flatMap((c) => c.querySelector('.comment-content')?.innerText.toLowerCase().match(/[a-z]{6,}/g) ?? []))].sort();
      const hide = words.map((w) => [w, onlyIn((t) => t.includes(w))]).find(([, no]) => no);
      if (!hide) return null;
      for (const w of words) {
        const pattern = w.slice(0, 2) + '[a-z]{' + (w.length - 2) + '}';
        const re = new RegExp(pattern, 'i');
        const no = onlyIn((t) => re.test(t));
        if (no && no !== hide[1]) return { count: cards.length, hideWord: hide[0], hidden: hide[1], pattern, highlighted: no };
      }
      return null;
    `);
    assert.ok(picked, 'two words each in one reply of the showcase thread');
    const cards = 'document.querySelectorAll("[data-testid=thread-rows] article[data-post-no]")';
    const chipsOf = (no) => `[...document.querySelectorAll('#p${no} span[title^="Highlight match: "]')].map((s) => s.title)`;

    const ids = await withStores(session, `async (s) => [
      s.filters.getState().addFilter({ enabled: true, type: 'keyword', action: 'hide', pattern: ${JSON.stringify(picked.hideWord.toUpperCase())} }),
      s.filters.getState().addFilter({ enabled: true, type: 'regex', action: 'highlight', pattern: ${JSON.stringify(picked.pattern)} }),
    ].map((added) => added.id)`);
    await session.waitFor(`return ${cards}.length === ${picked.count - 1} && !document.getElementById('p${picked.hidden}')`);
    await session.waitFor(`return ${chipsOf(picked.highlighted)}.length === 1`);
    assert.deepEqual(await session.execute(`return ${chipsOf(picked.highlighted)}`), [`Highlight match: ${picked.pattern}`]);
    assert.equal(await session.execute('return document.querySelectorAll(\'[data-testid=thread-rows] span[title^="Highlight match: "]\').length'), 1);
    await session.execute(`document.getElementById('p${picked.highlighted}').scrollIntoView({ block: 'center' }); return true`);
    await saveShot(session, 'thread-filtered');

    await withStores(session, `async (s) => { for (const id of ${JSON.stringify(ids)}) s.filters.getState().removeFilter(id); }`);
    await session.waitFor(`return ${cards}.length === ${picked.count} && !!document.getElementById('p${picked.hidden}')`);
    assert.equal(await session.execute(`return ${chipsOf(picked.highlighted)}.length`), 0);
  } finally {
    await app.close();
  }
});

const RENDERER_TAGS = ['a', 'br', 'button', 'code', 'div', 'em', 'img', 'path', 'pre', 's', 'span', 'strong', 'svg'];

test('the hostile-markup thread renders as text: no script runs, no foreign element, only http(s) links', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/g`);
    await session.waitFor('return !!document.querySelector("[data-testid=board-layout]")', { timeout: 40000 });
    await session.execute('window.__dwCanary = "unset"; window.alert = () => { window.__dwCanary = "set"; }; return true');
    await session.execute(`window.history.pushState({}, '', '/board/g/thread/${HOSTILE}'); window.dispatchEvent(new PopStateEvent('popstate')); return true`);
    await waitForPosts(session, 30);
    // Hover every quote link: some carry handlers in the markup.
    await session.execute('document.querySelectorAll(".comment-content *").forEach((e) => { e.dispatchEvent(new MouseEvent("mouseover", { bubbles: true })); }); return true');
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await session.execute('return window.__dwCanary'), 'unset');
    const report = await session.execute(`
      const allowed = new Set(${JSON.stringify(RENDERER_TAGS)});
      const inComments = [...document.querySelectorAll('.comment-content, .comment-content *')];
      const foreign = inComments.filter((e) => e !== e.closest('.comment-content') && !allowed.has(e.tagName.toLowerCase())).map((e) => e.tagName);
      const handlers = inComments.filter((e) => [...e.attributes].some((a) => a.name.startsWith('on'))).map((e) => e.outerHTML.slice(0, 80));
      const links = [...document.querySelectorAll('[data-testid=thread-view] a[href]')].map((a) => a.getAttribute('href'));
      const badLinks = links.filter((h) => !/^https?:\\/\\//i.test(h) && !h.startsWith('/'));
      return { comments: document.querySelectorAll('.comment-content').length, foreign, handlers, badLinks,
        scripts: document.querySelectorAll('[data-testid=thread-view] script, [data-testid=thread-view] iframe, [data-testid=thread-view] object').length };
    `);
    assert.ok(report.comments >= 30, `${report.comments} comments`);
    assert.deepEqual(report.foreign, []);
    assert.deepEqual(report.handlers, []);
    assert.deepEqual(report.badLinks, []);
    assert.equal(report.scripts, 0);
    await saveShot(session, 'thread-hostile');
  } finally {
    await app.close();
  }
});
