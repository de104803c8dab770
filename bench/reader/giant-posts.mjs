// The thread page opening a thread whose answer holds non-posts and three
// giant comments (the fixture's hostilePosts fault: a 4 MiB unbroken word,
// 50,000 quote links, 200,000 line breaks), against the same thread as the
// fixture serves it plainly (36 ordinary posts), and with each giant alone: milliseconds from the
// in-page navigation to the painted posts, and the longest the main thread
// was held meanwhile (the largest gap between animation frames from the
// navigation until a second after the paint). Cold each time (the thread
// cache cleared). Goal: no hold much past 100 ms.
// Runs the test build of the host under Xvfb:
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/reader/giant-posts.mjs [--rounds N]
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { fmt, inPage, median, openIdlePage, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';

const ROUNDS = roundsFrom(5);
const BOARD = 'g';
const THREAD = 100020000;
const PAINTED = '[data-testid=thread-rows] [data-post-no]';

/** Starts recording the gaps between animation frames; `stopFrameGaps` answers the largest. */
const START_GAPS = `window.__benchGaps = { max: 0, last: performance.now(), on: true };
  const frame = () => { const g = window.__benchGaps; if (!g.on) return; const now = performance.now(); g.max = Math.max(g.max, now - g.last); g.last = now; requestAnimationFrame(frame); };
  requestAnimationFrame(frame); return true`;
const STOP_GAPS = 'const g = window.__benchGaps; g.on = false; return g.max';

async function open(session) {
  await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
  await inPage(session, `(hook) => hook.clearThreadCache()`);
  await sleep(300);
  await session.execute(START_GAPS);
  const painted = await timedNavigation(session, `/board/${BOARD}/thread/${THREAD}`, PAINTED);
  await sleep(1000);
  const held = await session.execute(STOP_GAPS);
  return { ms: painted.ms, held };
}

const fixture = await startFixture();
const app = await launchApp({ home: homeWithSettings({ useTriPaneLayout: false }) });
try {
  const { session } = app;
  await openIdlePage(session);
  const kinds = { plain: null, giant: true, word: 'word', quotes: 'quotes', breaks: 'breaks' };
  const results = Object.fromEntries(Object.keys(kinds).map((k) => [k, []]));
  // Once each untimed: the thread page's code chunk is ready.
  await open(session);
  for (let i = 0; i < ROUNDS; i++) {
    for (const [kind, knob] of Object.entries(kinds)) {
      await fixture.post('reset');
      if (knob !== null) await fixture.post('fault', { path: `/api/${BOARD}/thread/${THREAD}.json`, hostilePosts: knob });
      results[kind].push(await open(session));
    }
  }
  console.log(`thread ${BOARD}/${THREAD}, cold; medians of ${ROUNDS} rounds (max in brackets)`);
  const labels = {
    plain: 'as served (36 ordinary posts)',
    giant: 'non-posts and three giant comments',
    word: 'non-posts and a 4 MiB word',
    quotes: 'non-posts and 50,000 quote links',
    breaks: 'non-posts and 200,000 line breaks',
  };
  for (const [kind, label] of Object.entries(labels)) {
    const r = results[kind];
    const ms = r.map((x) => x.ms);
    const held = r.map((x) => x.held);
    console.log(`${label.padEnd(40)} painted ${fmt(median(ms))} ms [${fmt(Math.max(...ms))}]  longest hold ${fmt(median(held))} ms [${fmt(Math.max(...held))}]`);
  }
} finally {
  await app.close();
  await fixture.stop();
}
