// User patterns and board data that once broke the page, in the real host
// against the fixture: stored regex rules that threw ((^)?foo) or froze a
// backtracking engine ((?:a|aa){4}a*b) and one that cannot run at all
// (a lookbehind) leave the 3,000-post thread and the catalog drawn, and the
// refused one says why on its card; typing such patterns into a rule's field
// never brings up the error page; a thread whose posts hold null and other
// non-posts, and three giant comments, shows its posts (the giants in part,
// with "Show all"), and moving to another thread works. Screenshots: the
// rule cards, the giant comments.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test --test-concurrency=1 tests/e2e/hostile-input.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithStores, launchApp, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

const LONG = 100010000;
const HOSTILE = 100020000;
const ERROR_PAGE = 'This page ran into a problem';

const rule = (id, pattern, action = 'hide') => ({ id, enabled: true, type: 'regex', action, pattern });

const errorShown = (session) => session.execute(`return !!document.querySelector('[data-testid=route-error]') || document.body.textContent.includes(${JSON.stringify(ERROR_PAGE)})`);

async function assertNoErrorPage(session, where) {
  assert.equal(await errorShown(session), false, `the error page on ${where}`);
}

const waitForPosts = (session, min) =>
  session.waitFor(`return document.querySelectorAll('[data-testid=thread-rows] [id^=p]').length >= ${min}`, { timeout: 40000 });

test('stored rules that threw, froze or cannot run leave the long thread and the catalog drawn, and a refused rule says why', async () => {
  await fixture.post('reset');
  const home = homeWithStores({
    'driftwell-filters-v1': {
      filters: [rule('thrower', '(^)?foo'), rule('freezer', '(?:a|aa){4}a*b', 'highlight'), rule('slow', '(?:a|b)*a[ab]{999}'), rule('behind', '(?<=a)b')],
      profiles: [],
      activeProfileId: null,
    },
  });
  const app = await launchApp({ home });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/g/thread/${LONG}`);
    await waitForPosts(session, 5);
    await assertNoErrorPage(session, 'the long thread');

    await session.get(`${appOrigin}/board/g`);
    await session.waitFor('return document.querySelectorAll("[data-testid=thread-card]").length >= 5', { timeout: 40000 });
    await assertNoErrorPage(session, 'the catalog');

    await session.execute(`history.pushState(null, '', '/settings'); window.dispatchEvent(new PopStateEvent('popstate')); return true`);
    await session.waitFor('return !!document.querySelector(\'[data-filter-rule="behind"]\')', { timeout: 30000 });
    const reasons = await session.execute(`return Object.fromEntries([...document.querySelectorAll('[data-filter-rule]')].map((card) => [card.dataset.filterRule, card.querySelector('p')?.textContent ?? null]))`);
    assert.deepEqual(reasons, {
      thrower: null,
      freezer: null,
      slow: null,
      behind: 'This pattern cannot be used as a filter: lookbehind ((?<= and (?<!) is not supported in filters.',
    });
    await session.execute(`document.querySelector('[data-filter-rule="behind"]').scrollIntoView({ block: 'center' }); return true`);
    await saveShot(session, 'hostile-input-rule-cards');

    // Typed a key at a time into a rule's field, each partial pattern included.
    const field = await session.find('[data-filter-rule="thrower"] input[aria-label^="Pattern of"]');
    for (const typed of ['(^)?', '(?:(?<=a))?b', '($){2}']) {
      await session.sendKeysTo(field, '\uE003'.repeat(20));
      await session.sendKeysTo(field, typed);
      await assertNoErrorPage(session, `typing ${typed}`);
    }
    const card = await session.execute(`return document.querySelector('[data-filter-rule="thrower"] p')?.textContent ?? null`);
    assert.equal(card, null, '($){2} runs');
    await session.sendKeysTo(field, '\uE003'.repeat(20));
    await session.sendKeysTo(field, '(?:(?<=a))?b');
    const refused = await session.waitFor(`return document.querySelector('[data-filter-rule="thrower"] p')?.textContent`);
    assert.equal(refused, 'This pattern cannot be used as a filter: lookbehind ((?<= and (?<!) is not supported in filters.');
    await assertNoErrorPage(session, 'the settings page');
  } finally {
    await app.close();
  }
});

test('a thread with non-posts and giant comments shows its posts, the giants in part, and the next thread opens', async () => {
  await fixture.post('reset');
  await fixture.post('fault', { path: `/api/g/thread/${HOSTILE}.json`, hostilePosts: true });
  const app = await launchApp();
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/g/thread/${HOSTILE}`);
    // The opening post, one reply before the giants, three giants and one after.
    await waitForPosts(session, 6);
    await assertNoErrorPage(session, 'the hostile thread');
    const shown = await session.execute(`return [...document.querySelectorAll('[data-testid=thread-rows] [id^=p]')].map((p) => p.id)`);
    assert.deepEqual(shown, [0, 1, 2, 3, 4, 5].map((k) => `p${HOSTILE + k}`));
    const showAll = await session.execute(`return [...document.querySelectorAll('button')].filter((b) => b.textContent === 'Show all').length`);
    assert.ok(showAll >= 1, 'a giant comment offers the rest');
    await session.execute(`document.getElementById('p${HOSTILE + 2}').scrollIntoView(); return true`);
    await saveShot(session, 'hostile-input-giant-comments');

    await session.execute(`history.pushState(null, '', '/board/g/thread/${LONG}'); window.dispatchEvent(new PopStateEvent('popstate')); return true`);
    await waitForPosts(session, 5);
    await assertNoErrorPage(session, 'the next thread');
  } finally {
    await app.close();
  }
});
