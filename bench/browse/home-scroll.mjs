// Scrolling Home with every 4chan board (NSFW boards shown, so every board's
// card is there): frames in 4 s, median and p95 frame time (and frames over
// 100 ms) while a script moves the frame's main area a fixed step on every
// animation frame, turning at either end, against the test build's plain page
// of the same board cards in the same sections and grid
// ("/__bench/plain-home"), alternating rounds; at 1400x900 and 800x600, with
// the web view's compositing off (as the end-to-end runs) and on (software
// GL). Each timed round starts once the previews in view have loaded; the
// first untimed round of each page has looked every preview up.
// Goals: median and p95 within 1.5x of the plain page, no frame over 100 ms.
// CPU per frame (all the app's processes) tells a frame's own cost apart
// from its wait on a loaded machine.
// Runs the test build of the host under Xvfb:
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/browse/home-scroll.mjs [--rounds N] [--sizes 1400x900,800x600] [--compositing off,on] [--step 40] [--from top|bottom] [--theme dark|light] [--css <style sheet>] [--ab-css <style sheet>]
// For profiling, --ab-css puts Home with that style sheet laid over it in the
// plain page's place, and --from bottom starts at the end of the page.
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { openIdlePage, picturesInView, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';
import { compositingEnv, medianRatio, scrollFrames, spread } from '../lib/scroll-frames.mjs';
import { loadavg } from './catalog-lib.mjs';

const ROUNDS = roundsFrom(3);
const SCROLL_MS = 4000;
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const sizes = arg('--sizes', '1400x900,800x600')
  .split(',')
  .map((s) => s.split('x').map(Number));
const compositing = arg('--compositing', 'off,on').split(',');
const STEP = Number(arg('--step', '40'));
const THEME = arg('--theme', 'dark');
// For profiling: a style sheet laid over both pages before they scroll (e.g. --css '.board-card{border-radius:0}').
const CSS = arg('--css', '');
const AB_CSS = arg('--ab-css', '');
const START_TOP = arg('--from', 'top') === 'bottom' ? 1e7 : 0;

const variants = {
  home: { path: '/', painted: '[data-testid=board-card]', pictures: '[data-testid=board-preview] img' },
  plain: AB_CSS
    ? { path: '/', painted: '[data-testid=board-card]', pictures: '[data-testid=board-preview] img', css: AB_CSS }
    : { path: '/__bench/plain-home', painted: '[data-testid=plain-home][data-ready] a[data-board]', pictures: '[data-testid=plain-home] img' },
};
const sheet = (v) => [CSS, v.css ?? ''].join('\n');

let group = 0;
async function measure(session, name) {
  const v = variants[name];
  await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
  await timedNavigation(session, v.path, v.painted);
  await picturesInView(session, v.pictures);
  // Let later pictures and the idle work after the first paint settle.
  await sleep(1500);
  await session.execute('let s = document.getElementById("bench-css"); if (!s) { s = document.createElement("style"); s.id = "bench-css"; document.head.append(s); } s.textContent = arguments[0]; return true', sheet(v));
  return scrollFrames(session, 'main', { step: STEP, ms: SCROLL_MS, group, bounce: true, startTop: START_TOP });
}

const fixture = await startFixture();
try {
  console.log(`Home, every 4chan board, ${THEME} theme; ${ROUNDS} alternating rounds of ${SCROLL_MS / 1000} s at ${STEP} px per frame; load ${await loadavg()}`);
  console.log('figures: min / median / max over the rounds');
  for (const c of compositing) {
    const app = await launchApp({ home: homeWithSettings({ showNsfw: true, theme: THEME }), env: compositingEnv(c === 'on') });
    try {
      const { session } = app;
      group = app.group;
      await openIdlePage(session);
      for (const [width, height] of sizes) {
        await session.setWindowRect({ width, height }).catch(() => {});
        await sleep(500);
        // Once each untimed: code chunks, the board list and every preview ready.
        for (const name of ['plain', 'home']) await measure(session, name);
        const results = { home: [], plain: [] };
        for (let i = 0; i < ROUNDS; i++) {
          const order = i % 2 ? ['plain', 'home'] : ['home', 'plain'];
          for (const name of order) results[name].push(await measure(session, name));
        }
        console.log(`compositing ${c === 'on' ? 'on (software GL)' : 'off'}, ${width}x${height} (load ${await loadavg()}):`);
        for (const name of ['home', 'plain']) {
          const r = results[name];
          console.log(
            `  ${name === 'home' ? 'Home      ' : AB_CSS ? 'Home + css' : 'plain page'}: frames ${spread(r, 'frames')}, median ${spread(r, 'median')} ms, p95 ${spread(r, 'p95')} ms, max ${spread(r, 'max')} ms, over 100 ms ${spread(r, 'over100')}, CPU per frame ${spread(r, 'cpu', 1)} ms, travelled ${spread(r, 'travelled')} px`,
          );
        }
        const { home, plain } = results;
        console.log(
          `  ratio Home ÷ ${AB_CSS ? 'Home + css' : 'plain'}: median frame ${medianRatio(home, plain, 'median')}, p95 ${medianRatio(home, plain, 'p95')}, frames ${medianRatio(home, plain, 'frames')}, CPU per frame ${medianRatio(home, plain, 'cpu')} (goal: frame times at most 1.5, no frame over 100 ms)`,
        );
      }
    } finally {
      await app.close();
    }
  }
} finally {
  await fixture.stop();
}
