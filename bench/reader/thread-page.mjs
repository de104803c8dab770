// The thread page with the fixture's 3,000-post thread: milliseconds from the
// in-page navigation to the painted posts, and the rows in the page once
// painted, against the same host showing the same comments as a plain text
// list (the demo build's "/__bench/plain-thread" page, loading the thread the
// same way). Cold: the cached thread forgotten before each navigation (request,
// parse and render); warm: from the cache (render only). Then refreshes: one
// adding 10 posts (the fixture's grow knob) and one with no change, with the
// post rows rendered by each, at the top of the thread and at its end.
// Goals: painted within 1.5x of the plain list, fewer than 100 rows.
// Runs the test build of the host under Xvfb:
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/reader/thread-page.mjs [--rounds N]
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { fmt, inPage, median, openIdlePage, ratio, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';

const ROUNDS = roundsFrom(7);
const BOARD = 'g';
const THREAD = 100010000;

const variants = {
  plain: { path: `/__bench/plain-thread/${BOARD}/${THREAD}`, painted: '[data-testid=plain-thread] li', rows: '[data-testid=plain-thread] > li' },
  thread: { path: `/board/${BOARD}/thread/${THREAD}`, painted: '[data-testid=thread-rows] [data-post-no]', rows: '[data-testid=thread-rows] > *' },
};

async function idle(session) {
  await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
}

async function measure(session, name, cold) {
  await idle(session);
  if (cold) await inPage(session, `(hook) => hook.clearThreadCache()`);
  await sleep(300);
  const v = variants[name];
  const painted = await timedNavigation(session, v.path, v.painted);
  const rows = await session.execute(`return document.querySelectorAll(${JSON.stringify(v.rows)}).length`);
  const cards = await session.execute('return document.querySelectorAll("[data-post-no]").length');
  return { ms: painted.ms, rows, cards };
}

/** Post rows rendered by a refresh (after `grow` posts were added, if any), once it has been applied and painted. */
async function refreshRenders(session, fixture, grow) {
  const before = await inPage(session, `(hook) => hook.thread.getState().posts.length`);
  if (grow) await fixture.post('grow', { board: BOARD, thread: THREAD, count: grow });
  await inPage(session, `(hook) => { hook.rowRenders.count = 0; }`);
  await session.execute(`window.dispatchEvent(new CustomEvent('driftwell:refresh', { detail: { target: 'thread' } })); return true`);
  await session.waitFor(
    `const s = window.__DW_TEST_READER__.thread.getState(); return !s.isRefreshing && s.posts.length === ${before + grow}`,
    { timeout: 30000, interval: 20 },
  );
  await sleep(500);
  return inPage(session, `(hook) => ({ renders: hook.rowRenders.count, posts: hook.thread.getState().posts.length })`);
}

const fixture = await startFixture();
const app = await launchApp({ home: homeWithSettings({ useTriPaneLayout: false }) });
try {
  const { session } = app;
  await openIdlePage(session);
  // Once each untimed: the thread page's code chunk and the fixture's thread are ready.
  await measure(session, 'thread', true);
  await measure(session, 'plain', true);

  const results = {};
  for (let i = 0; i < ROUNDS; i++) {
    for (const cold of [true, false]) {
      for (const name of Object.keys(variants)) {
        (results[`${name}:${cold ? 'cold' : 'warm'}`] ??= []).push(await measure(session, name, cold));
      }
    }
  }

  // Refreshes, on the thread page at its top and scrolled to its end.
  await measure(session, 'thread', false);
  const refreshes = [];
  for (const where of ['top', 'end']) {
    if (where === 'end') {
      await session.execute(`const s = document.querySelector('[data-testid=thread-scroll]'); s.scrollTop = s.scrollHeight; return true`);
      await sleep(800);
      await session.execute(`const s = document.querySelector('[data-testid=thread-scroll]'); s.scrollTop = s.scrollHeight; return true`);
      await sleep(800);
    }
    const grown = await refreshRenders(session, fixture, 10);
    const unchanged = await refreshRenders(session, fixture, 0);
    refreshes.push({ where, grown, unchanged });
  }

  const m = (key, field) => median(results[key].map((r) => r[field]));
  console.log(`3,000-post thread (4chan /${BOARD}/ ${THREAD}), single-pane layout; medians of ${ROUNDS} rounds, ms from the navigation to the painted posts`);
  for (const phase of ['cold', 'warm']) {
    const t = m(`thread:${phase}`, 'ms');
    const p = m(`plain:${phase}`, 'ms');
    console.log(`${phase}: thread page ${fmt(t)} vs plain list ${fmt(p)}: ratio ${ratio(t, p)} (goal: at most 1.5)`);
  }
  const rows = m('thread:cold', 'rows');
  console.log(`rows in the page once painted: ${rows} (post cards ${m('thread:cold', 'cards')}) vs the plain list's ${m('plain:cold', 'rows')} (goal: fewer than 100)`);
  for (const r of refreshes) {
    console.log(`refresh at the ${r.where}: adding 10 posts rendered ${r.grown.renders} post rows (now ${r.grown.posts} posts); with no change ${r.unchanged.renders}`);
  }
} finally {
  await app.close();
  await fixture.stop();
}
