// Scrolling the 3,000-post thread: frames in 4 s, median and p95 frame time
// (and frames over 100 ms) while a script moves the scroller a fixed step on
// every animation frame, against the test build's plain list of the same
// comments ("/__bench/plain-thread"), in alternating rounds; with the web
// view's compositing off (as the end-to-end runs) and on (software GL).
// Goals: median and p95 within 1.5x of the plain list, no frame over 100 ms.
// CPU per frame (all the app's processes) tells a frame's own cost apart
// from its wait on a loaded machine.
// Runs the test build of the host under Xvfb:
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/reader/thread-scroll.mjs [--rounds N] [--modes off:40,off:8,on:40]
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { openIdlePage, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';
import { compositingEnv, medianRatio, scrollFrames, spread } from '../lib/scroll-frames.mjs';

const ROUNDS = roundsFrom(3);
const BOARD = 'g';
const THREAD = 100010000;
const SCROLL_MS = 4000;
const modesArg = process.argv.indexOf('--modes');
const MODES = (modesArg >= 0 ? process.argv[modesArg + 1] : 'off:40,off:8,on:40').split(',').map((m) => {
  const [c, s] = m.split(':');
  return { compositing: c === 'on', step: Number(s) };
});

const variants = {
  thread: { path: `/board/${BOARD}/thread/${THREAD}`, painted: '[data-testid=thread-rows] [data-post-no]', scroller: '[data-testid=thread-scroll]' },
  plain: { path: `/__bench/plain-thread/${BOARD}/${THREAD}`, painted: '[data-testid=plain-thread] li', scroller: '[data-testid=plain-thread-scroll]' },
};

let group = 0;
async function measure(session, name, step) {
  const v = variants[name];
  await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
  await timedNavigation(session, v.path, v.painted);
  // Let pictures, measuring and the idle work after the first paint settle.
  await sleep(1500);
  return scrollFrames(session, v.scroller, { step, ms: SCROLL_MS, group });
}

const fixture = await startFixture();
try {
  const uptime = (await import('node:fs')).readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  console.log(`3,000-post thread (4chan /${BOARD}/ ${THREAD}), single pane, 1400x900; ${ROUNDS} alternating rounds of ${SCROLL_MS / 1000} s; load ${uptime}`);
  console.log('figures: min / median / max over the rounds');
  for (const mode of MODES) {
    const app = await launchApp({ home: homeWithSettings({ useTriPaneLayout: false }), env: compositingEnv(mode.compositing) });
    try {
      const { session } = app;
      group = app.group;
      // The first load of the big thread can take more than the default 30 s on a loaded machine.
      await session.cmd('POST', '/timeouts', { script: 120000 });
      await openIdlePage(session);
      // Once each untimed: the code chunks and the fixture's thread are ready.
      for (const name of Object.keys(variants)) await measure(session, name, mode.step);
      const results = { thread: [], plain: [] };
      for (let i = 0; i < ROUNDS; i++) {
        const order = i % 2 ? ['plain', 'thread'] : ['thread', 'plain'];
        for (const name of order) results[name].push(await measure(session, name, mode.step));
      }
      console.log(`compositing ${mode.compositing ? 'on (software GL)' : 'off'}, ${mode.step} px per frame:`);
      for (const name of Object.keys(variants)) {
        const r = results[name];
        console.log(
          `  ${name === 'thread' ? 'thread page' : 'plain list '}: frames ${spread(r, 'frames')}, median ${spread(r, 'median')} ms, p95 ${spread(r, 'p95')} ms, max ${spread(r, 'max')} ms, frames over 100 ms ${spread(r, 'over100')}, CPU per frame ${spread(r, 'cpu', 1)} ms`,
        );
      }
      const t = results.thread;
      const p = results.plain;
      console.log(
        `  ratio thread ÷ plain: median frame ${medianRatio(t, p, 'median')}, p95 ${medianRatio(t, p, 'p95')}, frames ${medianRatio(t, p, 'frames')}, CPU per frame ${medianRatio(t, p, 'cpu')} (goal: frame times at most 1.5, no frame over 100 ms)`,
      );
    } finally {
      await app.close();
    }
  }
} finally {
  await fixture.stop();
}
