// Every personal data store keeps what was added across a restart of the real
// host: one of each is added through the demo build's test hook, the store
// file is seen holding them, the app is closed and opened again on the same
// HOME, and the stores load them back.
//
//   DW_TEST_BUILD=build-stores xvfb-run -a node --test tests/e2e/personal-stores.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { launchApp, makeHome, storeFile, waitScale } from './harness.mjs';

const KEYS = {
  filters: 'driftwell-filters-v1',
  history: 'driftwell-history-v1',
  watchlist: 'driftwell-watchlist-v1',
  bookmarks: 'driftwell-bookmarks-v1',
  hiddenPosts: 'driftwell-hidden-posts-v1',
  blockedUsers: 'driftwell-blocked-users-v1',
  stats: 'driftwell-stats-v1',
};

// Runs an async page function through the test hook once every store has loaded.
async function inPage(app, body) {
  await app.session.waitFor('return !!window.__DW_TEST__');
  const result = await app.session.executeAsync(`
    const done = arguments[arguments.length - 1];
    (async () => {
      const hook = window.__DW_TEST__;
      const phases = await hook.ready();
      const s = hook.stores;
      return { phases, value: await (${body})(s) };
    })().then(done, (e) => done({ error: String((e && e.stack) || e) }));
  `);
  assert.equal(result.error, undefined, result.error);
  assert.ok(
    Object.values(result.phases).every((p) => p === 'ready'),
    `every store loaded: ${JSON.stringify(result.phases)}`,
  );
  return result.value;
}

/** The stored state of each key in app-data.json, or null while the file is missing or unreadable. */
function storedStates(home) {
  const file = storeFile(home);
  if (!existsSync(file)) return null;
  try {
    const all = JSON.parse(readFileSync(file, 'utf8'));
    return Object.fromEntries(
      Object.entries(KEYS).map(([name, key]) => {
        const value = all[key];
        const envelope = typeof value === 'string' ? JSON.parse(value) : value;
        return [name, envelope ?? null];
      }),
    );
  } catch {
    return null;
  }
}

async function waitForFile(home, holds, timeout = 10_000) {
  const end = Date.now() + timeout * waitScale();
  let last = null;
  while (Date.now() < end) {
    last = storedStates(home);
    if (last && holds(last)) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the store file never held the additions: ${JSON.stringify(last)}`);
}

test('every personal store survives a restart of the host', async () => {
  const home = makeHome('dw-e2e-stores-');

  let app = await launchApp({ home });
  try {
    const added = await inPage(
      app,
      `async (s) => {
        const filters = s.filters.getState();
        const refused = filters.addFilter({ enabled: true, type: 'regex', action: 'hide', pattern: '(unclosed' });
        const rule = filters.addFilter({ enabled: true, type: 'keyword', action: 'hide', pattern: ' e2e-keyword ' });
        s.filters.getState().createProfileFromCurrent('E2E profile');
        s.history.getState().addEntry({
          id: 'g/123', boardId: 'g', threadNo: 123, lastPostNo: 130, totalPosts: 8, timestamp: 0,
          title: 'E2E thread', lastReadPostNo: 130,
        });
        s.watchlist.getState().addThread('g', 123, [{ no: 123, sub: 'Watched thread' }, { no: 124, resto: 123 }]);
        s.bookmarks.getState().addBookmark({
          id: 'g/124', boardId: 'g', threadNo: 123, postNo: 124, timestamp: Date.now(), postSnippet: 'bookmarked',
        });
        s.hiddenPosts.getState().hidePost('g', 125, 123, 'hidden post');
        s.blockedUsers.getState().blockUser('E2EPoster', 'g');
        const stats = s.stats.getState();
        stats.setTrackingEnabled(true);
        stats.trackThreadView('g');
        stats.trackThreadView('4');
        stats.trackBoardVisit('int');
        return { refused: refused.error, ruleId: rule.id };
      }`,
    );
    assert.match(added.refused, /^Invalid regular expression/);
    assert.ok(added.ruleId);

    const saved = await waitForFile(
      home,
      (st) =>
        st.filters?.state.profiles.length === 1 &&
        st.history?.state.entries.length === 1 &&
        st.watchlist?.state.threads.length === 1 &&
        st.bookmarks?.state.bookmarks.length === 1 &&
        st.hiddenPosts?.state.hiddenPosts.length === 1 &&
        st.blockedUsers?.state.blocked.length === 1 &&
        st.stats?.state.boardViews.length === 2,
    );
    for (const envelope of Object.values(saved)) assert.equal(envelope.version, 0);
    assert.deepEqual(saved.filters.state.filters.map((r) => r.pattern), ['e2e-keyword']);
  } finally {
    await app.close();
  }

  app = await launchApp({ home });
  try {
    const loaded = await inPage(
      app,
      `async (s) => ({
        filters: s.filters.getState().filters.map((r) => [r.id, r.pattern]),
        profiles: s.filters.getState().profiles.map((p) => [p.name, p.filters.length]),
        activeProfile: s.filters.getState().activeProfileId === s.filters.getState().profiles[0]?.id,
        history: s.history.getState().getEntry('g', 123)?.title,
        watch: s.watchlist.getState().isWatching('g', 123),
        watchTitle: s.watchlist.getState().threads[0]?.title,
        bookmarked: s.bookmarks.getState().isBookmarked(124, 'g'),
        hidden: s.hiddenPosts.getState().isHidden('g', 125),
        blocked: s.blockedUsers.getState().isBlocked('E2EPoster'),
        tracking: s.stats.getState().trackingEnabled,
        sessions: s.stats.getState().totalSessions,
        running: s.stats.getState().currentSessionStartedAt !== null,
        topBoards: s.stats.getState().getSummary().topBoards,
        today: s.stats.getState().getSummary().today,
      })`,
    );
    assert.deepEqual(loaded.filters.map(([, p]) => p), ['e2e-keyword']);
    assert.deepEqual(loaded.profiles, [['E2E profile', 1]]);
    assert.equal(loaded.activeProfile, true);
    assert.equal(loaded.history, 'E2E thread');
    assert.equal(loaded.watch, true);
    assert.equal(loaded.watchTitle, 'Watched thread');
    assert.equal(loaded.bookmarked, true);
    assert.equal(loaded.hidden, true);
    assert.equal(loaded.blocked, true);
    assert.equal(loaded.tracking, true);
    // The first run's session, then the one this start began once the statistics loaded.
    assert.equal(loaded.sessions, 2);
    assert.equal(loaded.running, true);
    assert.deepEqual(loaded.topBoards, [
      { boardId: 'g', views: 1 },
      { boardId: '4', views: 1 },
    ]);
    assert.equal(loaded.today.threadsViewed, 2);
    assert.equal(loaded.today.boardsVisited, 3);
  } finally {
    await app.close();
  }
});
