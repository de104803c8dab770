// Opening the fixture's 3,000-post thread through the built-in proxy against
// through the proxy fixture, side by side in one run: two hosts on the same
// fixture, one reading the proxy fixture, one started with DW_BUILTIN_PROXY=1
// (reading 4chan's own API paths on its host key), measured in turns.
// Milliseconds from the in-page navigation to the painted posts, the page's
// thread cache forgotten before each. Before each round the thread grows by
// one post and more than 4chan's thread interval (10 s) has passed, so the
// built-in proxy fetches the whole thread again (200, not a 304 or its
// cache). Pacing is set to 0 ms here: it is the proxy's politeness, not its
// cost (the first request of a run is never delayed either).
// Goal: built-in / fixture <= 1.1.
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/proxy/thread-open.mjs [--rounds N]
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { fmt, inPage, median, openIdlePage, ratio, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';

// Fifteen: single rounds spread over 100-230 ms on this kind of machine, so
// five gave medians that moved by 0.1 from one run to the next.
const ROUNDS = roundsFrom(15);
const BOARD = 'g';
const THREAD = 100010000;
const PAINTED = '[data-testid=thread-rows] [data-post-no]';
const THREAD_INTERVAL_MS = 10_000;

async function measure(session) {
  await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
  await inPage(session, '(hook) => hook.clearThreadCache()');
  await sleep(300);
  return (await timedNavigation(session, `/board/${BOARD}/thread/${THREAD}`, PAINTED)).ms;
}

async function threadFetches(fixture) {
  const r = await fetch(`${fixture.control}/upstream-log?host=fourchanApi&path=/${BOARD}/thread/${THREAD}.json`);
  return ((await r.json()).entries ?? []).map((e) => e.status);
}

const fixture = await startFixture();
const settings = { useTriPaneLayout: false };
const viaFixture = await launchApp({ home: homeWithSettings(settings) });
const builtin = await launchApp({ home: homeWithSettings(settings), env: { DW_BUILTIN_PROXY: '1', DW_PROXY_PACING_MS: '0' } });
try {
  await openIdlePage(viaFixture.session);
  await openIdlePage(builtin.session);
  // Once each untimed: the thread page's code chunk is loaded.
  await measure(viaFixture.session);
  await measure(builtin.session);
  const times = { fixture: [], builtin: [] };
  for (let round = 0; round < ROUNDS; round++) {
    await sleep(THREAD_INTERVAL_MS + 500);
    await fixture.post('grow', { board: BOARD, thread: THREAD, count: 1 });
    // Alternate which goes first, so neither always meets a machine the other has just warmed.
    const order = round % 2 ? ['builtin', 'fixture'] : ['fixture', 'builtin'];
    for (const which of order) times[which].push(await measure((which === 'builtin' ? builtin : viaFixture).session));
  }
  const statuses = await threadFetches(fixture);
  const f = median(times.fixture);
  const b = median(times.builtin);
  console.log(`rounds: ${ROUNDS}; 4chan's host answered the built-in proxy's thread requests with ${statuses.join(', ')}`);
  console.log(`fixture proxy   median ${fmt(f)} ms  [${times.fixture.map((x) => fmt(x)).join(', ')}]`);
  console.log(`built-in proxy  median ${fmt(b)} ms  [${times.builtin.map((x) => fmt(x)).join(', ')}]`);
  console.log(`ratio built-in / fixture: ${ratio(b, f)} (goal <= 1.1)`);
} finally {
  await builtin.close();
  await viaFixture.close();
  await fixture.stop();
}
