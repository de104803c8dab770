// The thread's controls in the real host: a post's replies show their count
// once, as the control that opens the reply tree, with the jump to the first
// reply a different control of its own; each header button has a drawing no
// other header button shares and a tooltip (title and accessible name); the
// "new posts" notice takes room of its own under the list and covers no
// post. Screenshots: a thread at 800x600 and 1400x900, light and dark, font
// scale 1 and 1.5, and a light accent in each theme.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test --test-concurrency=1 tests/e2e/thread-controls.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithSettings, homeWithStores, launchApp, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile({ updateBanner: false });

const LONG = 100010000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const waitForPosts = (session, min = 3) =>
  session.waitFor(`return document.querySelectorAll('[data-testid=thread-rows] article').length >= ${min}`, { timeout: 30000 });

// A visit before this one, so the header offers "Hide read posts" beside "Watch thread".
const visited = {
  'driftwell-history-v1': {
    entries: [{ id: `g/${LONG}`, boardId: 'g', threadNo: LONG, lastPostNo: LONG, totalPosts: 1, timestamp: 1, title: 'long', lastReadPostNo: LONG }],
  },
};

// The reply controls of every drawn post: their accessible names, roles and looks.
const REPLY_CONTROLS = `
  const name = (el) => el.getAttribute('aria-label') || el.textContent.trim();
  return [...document.querySelectorAll('[data-testid=thread-rows] article')].flatMap((card) => {
    const head = card.querySelector('header');
    const buttons = [...head.querySelectorAll('button')];
    const tree = buttons.find((b) => b.hasAttribute('aria-expanded'));
    const jump = buttons.find((b) => /first reply/i.test(b.title));
    if (!tree && !jump) return [];
    return [{
      no: card.dataset.postNo,
      tree: tree && { name: name(tree), title: tree.title, expanded: tree.getAttribute('aria-expanded'), look: tree.className },
      jump: jump && { name: name(jump), title: jump.title, text: jump.textContent.trim(), look: jump.className },
      head: head.textContent,
    }];
  });
`;

// The header's buttons of the first row: name, tooltip and the drawing of their icon.
const HEADER_BUTTONS = `
  const header = document.querySelector('[data-testid=thread-header]');
  return [...header.querySelectorAll('button')]
    .filter((b) => !b.closest('[role=group]') && !b.closest('[data-testid=quick-filters]'))
    .map((b) => ({
      name: b.getAttribute('aria-label') || b.textContent.trim(),
      title: b.title,
      icon: [...b.querySelectorAll('svg path')].map((p) => p.getAttribute('d')).join(' '),
    }));
`;

test('a post says what its two reply controls do, and the header buttons each have their own icon and tooltip', async () => {
  const app = await launchApp({ home: homeWithStores(visited) });
  try {
    const { session } = app;
    await session.setWindowRect({ width: 1400, height: 900 });
    await session.get(`${appOrigin}/board/g/thread/${LONG}`);
    await waitForPosts(session);
    await session.waitFor(`return !!document.querySelector('[data-testid=thread-header] button[aria-label="Hide read posts"]')`);

    // The reply map comes with the thread; wait for a drawn post that has replies.
    await session.waitFor(`return (function () { ${REPLY_CONTROLS} })().some((p) => p.tree && p.jump)`, { timeout: 20000 });
    const posts = await session.execute(REPLY_CONTROLS);
    for (const p of posts) {
      if (p.tree) {
        assert.match(p.tree.name, /^Show \d+ repl(y|ies)$/, `No.${p.no}: the reply-tree toggle says it shows the replies`);
        assert.equal(p.tree.title, p.tree.name, `No.${p.no}: the toggle's tooltip`);
        assert.equal(p.tree.expanded, 'false');
      }
      if (p.jump) {
        assert.match(p.jump.name, /^Jump to first reply \(No\.\d+\)$/, `No.${p.no}: the jump says where it goes`);
        assert.equal(p.jump.title, p.jump.name, `No.${p.no}: the jump's tooltip`);
        assert.doesNotMatch(p.jump.text, /\d/, `No.${p.no}: the jump repeats no count`);
      }
      if (p.tree && p.jump) assert.notEqual(p.tree.look, p.jump.look, `No.${p.no}: the two look different`);
      const count = p.tree?.name.match(/\d+ repl(y|ies)/)?.[0];
      if (count) assert.equal(p.head.split(count).length - 1, 1, `No.${p.no}: the count shows once`);
    }

    // A click on the toggle opens the tree and turns its words around.
    const withTree = posts.find((p) => p.tree);
    await session.execute(`document.querySelector('article[data-post-no="${withTree.no}"] header button[aria-expanded]').click(); return true`);
    await session.waitFor(`return document.querySelector('article[data-post-no="${withTree.no}"] header button[aria-expanded]').getAttribute('aria-expanded') === 'true'`);
    assert.match(await session.execute(`return document.querySelector('article[data-post-no="${withTree.no}"] header button[aria-expanded]').getAttribute('aria-label')`), /^Hide \d+ repl(y|ies)$/);

    const buttons = await session.execute(HEADER_BUTTONS);
    const names = buttons.map((b) => b.name);
    for (const wanted of ['Watch thread', 'Refresh', 'Go to post', 'Hide read posts', 'Oldest first', 'Export thread as Markdown']) assert.ok(names.includes(wanted), `the header has "${wanted}"`);
    for (const b of buttons) {
      assert.ok(b.title, `"${b.name}" has a tooltip`);
      assert.ok(b.icon, `"${b.name}" has an icon`);
    }
    const byIcon = new Map();
    for (const b of buttons) byIcon.set(b.icon, [...(byIcon.get(b.icon) ?? []), b.name]);
    assert.deepEqual([...byIcon.values()].filter((same) => same.length > 1), [], 'no two header buttons share an icon');
    await saveShot(session, 'thread-controls-1400x900-light');
  } finally {
    await app.close();
  }
});

// Whether the notice covers any part of a drawn post.
const NOTICE_OVER_POSTS = `
  const notice = [...document.querySelectorAll('button')].find((b) => /new posts? — click to scroll/.test(b.textContent));
  if (!notice) return null;
  const n = notice.getBoundingClientRect();
  const list = document.querySelector('[data-testid=thread-scroll]').getBoundingClientRect();
  const covered = [...document.querySelectorAll('[data-testid=thread-rows] article')].filter((el) => {
    const r = el.getBoundingClientRect();
    const top = Math.max(r.top, list.top), bottom = Math.min(r.bottom, list.bottom);
    return bottom > top && n.left < r.right && r.left < n.right && n.top < bottom && top < n.bottom;
  });
  return covered.map((el) => el.dataset.postNo);
`;

test('the new-posts notice covers no post, at the top of the list or scrolled', async () => {
  await fixture.post('reset');
  const app = await launchApp({ home: homeWithSettings({ theme: 'light' }) });
  try {
    const { session } = app;
    await session.setWindowRect({ width: 1400, height: 900 });
    await session.get(`${appOrigin}/board/g/thread/${LONG}`);
    await waitForPosts(session);
    await fixture.post('grow', { board: 'g', thread: LONG, count: 1 });
    await session.waitFor('return [...document.querySelectorAll("button")].some((b) => b.textContent === "1 new post — click to scroll")', { timeout: 45000 });
    assert.deepEqual(await session.execute(NOTICE_OVER_POSTS), [], 'at the top of the list');
    for (const by of [400, 1500]) {
      await session.execute(`document.querySelector('[data-testid=thread-scroll]').scrollTop += ${by}; return true`);
      await sleep(500);
      assert.deepEqual(await session.execute(NOTICE_OVER_POSTS), [], `scrolled down by ${by} px more`);
    }
    await saveShot(session, 'thread-controls-new-posts-scrolled');
  } finally {
    await app.close();
  }
});

const LOOKS = [
  ...[800, 1400].flatMap((width) =>
    ['light', 'dark'].flatMap((theme) => [1, 1.5].map((fontScale) => ({ width, height: width === 800 ? 600 : 900, theme, fontScale, accentColor: 'blue' }))),
  ),
  { width: 1400, height: 900, theme: 'light', fontScale: 1, accentColor: 'yellow' },
  { width: 1400, height: 900, theme: 'dark', fontScale: 1, accentColor: 'navy' },
];

test('screenshots of the thread in each look', async () => {
  for (const { width, height, theme, fontScale, accentColor } of LOOKS) {
    const app = await launchApp({ home: homeWithSettings({ theme, fontScale, accentColor }) });
    try {
      const { session } = app;
      await session.setWindowRect({ width, height });
      await session.waitFor(`return innerWidth <= ${width} && innerHeight <= ${height}`);
      await session.get(`${appOrigin}/board/g/thread/100040000`);
      await waitForPosts(session);
      await sleep(800);
      await saveShot(session, `thread-look-${width}x${height}-${theme}-scale${fontScale * 100}-${accentColor}`);
    } finally {
      await app.close();
    }
  }
});
