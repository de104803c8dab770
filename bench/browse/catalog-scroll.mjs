// Scrolling /g/'s catalog (150 threads, one pane, 1400x900) in each view
// mode: frames in 4 s, median and p95 frame time (and frames over 100 ms)
// while a script moves the pane a fixed step on every animation frame,
// against the test build's plain page of the same cards in the same
// arrangement ("/__bench/plain-catalog/<board>/<mode>"), alternating rounds;
// with the web view's compositing off (as the end-to-end runs) and on
// (software GL). Goal: median and p95 within 1.5x of the plain page.
// Runs the test build of the host under Xvfb:
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/browse/catalog-scroll.mjs [--rounds N] [--modes catalog,gallery,large,list,compact] [--compositing off,on] [--css <style sheet>]
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { openIdlePage, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';
import { compositingEnv, medianRatio, scrollFrames, spread } from '../lib/scroll-frames.mjs';
import { MODES, catalogSettings, loadavg, setDefaultMode, timedFill, variants } from './catalog-lib.mjs';

const ROUNDS = roundsFrom(3);
const SCROLL_MS = 4000;
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return (i >= 0 ? process.argv[i + 1] : fallback).split(',');
};
const modes = arg('--modes', MODES.join(','));
// For profiling: a style sheet laid over both pages before they scroll (e.g. --css '[data-testid=catalog-header]{display:none}').
const cssArg = process.argv.indexOf('--css');
const CSS = cssArg >= 0 ? process.argv[cssArg + 1] : '';
const compositing = arg('--compositing', 'off,on');
// The compact rows are short: a smaller step keeps four seconds inside the list.
const stepFor = (mode) => (mode === 'compact' ? 12 : 40);
// The app's process group: CPU per frame, what a frame costs whatever the machine's load.
let group = 0;

async function measure(session, name, mode) {
  const v = variants[name];
  await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
  await timedFill(session, v, mode);
  // Let pictures, later cards and the idle work after the first paint settle.
  await sleep(1500);
  if (CSS) await session.execute('let s = document.getElementById("bench-css"); if (!s) { s = document.createElement("style"); s.id = "bench-css"; document.head.append(s); } s.textContent = arguments[0]; return true', CSS);
  // A short mode (Gallery's columns) reaches its end within the run: both
  // pages turn there and go on, so that every frame timed is a scrolled one.
  return scrollFrames(session, v.scroller, { step: stepFor(mode), ms: SCROLL_MS, group, bounce: true });
}

const fixture = await startFixture();
try {
  console.log(`/g/ catalog, 150 threads, one pane, 1400x900; ${ROUNDS} alternating rounds of ${SCROLL_MS / 1000} s; load ${await loadavg()}`);
  console.log('figures: min / median / max over the rounds');
  for (const c of compositing) {
    const app = await launchApp({ home: homeWithSettings(catalogSettings('catalog')), env: compositingEnv(c === 'on') });
    try {
      const { session } = app;
      group = app.group;
      await session.setWindowRect({ width: 1400, height: 900 }).catch(() => {});
      await openIdlePage(session);
      for (const mode of modes) {
        await setDefaultMode(session, mode);
        // Once each untimed: code chunks and the catalog ready.
        for (const name of ['plain', 'ours']) await measure(session, name, mode);
        const results = { ours: [], plain: [] };
        for (let i = 0; i < ROUNDS; i++) {
          const order = i % 2 ? ['plain', 'ours'] : ['ours', 'plain'];
          for (const name of order) results[name].push(await measure(session, name, mode));
        }
        console.log(`compositing ${c === 'on' ? 'on (software GL)' : 'off'}, ${mode}, ${stepFor(mode)} px per frame (load ${await loadavg()}):`);
        for (const name of ['ours', 'plain']) {
          const r = results[name];
          console.log(
            `  ${name === 'ours' ? 'catalog   ' : 'plain page'}: frames ${spread(r, 'frames')}, median ${spread(r, 'median')} ms, p95 ${spread(r, 'p95')} ms, max ${spread(r, 'max')} ms, over 100 ms ${spread(r, 'over100')}, CPU per frame ${spread(r, 'cpu', 1)} ms, travelled ${spread(r, 'travelled')} px`,
          );
        }
        const { ours, plain } = results;
        console.log(
          `  ratio ours ÷ plain: median frame ${medianRatio(ours, plain, 'median')}, p95 ${medianRatio(ours, plain, 'p95')}, frames ${medianRatio(ours, plain, 'frames')}, CPU per frame ${medianRatio(ours, plain, 'cpu')} (goal: frame times at most 1.5)`,
        );
      }
    } finally {
      await app.close();
    }
  }
} finally {
  await fixture.stop();
}
