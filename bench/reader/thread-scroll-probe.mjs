// Where a scrolled frame of the thread goes: the thread page with one piece at
// a time switched off by a style sheet (or a script) set into the page after
// it has painted, against the page as it is and the plain list, in
// alternating rounds. A diagnostic beside thread-scroll.mjs. The overscan
// probes set the test build's window.__dwOverscan (how many rows the
// virtualised list mounts ahead between frames), read at its next render. The web process's own settings are tried through
// the environment, which reaches it (e.g. WEBKIT_SKIA_ENABLE_CPU_RENDERING=1).
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/reader/thread-scroll-probe.mjs [--rounds N] [--mode off:40] [--only a,b]
import { readFileSync } from 'node:fs';
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { openIdlePage, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';
import { compositingEnv, medianRatio, scrollFrames, spread } from '../lib/scroll-frames.mjs';

const ROUNDS = roundsFrom(3);
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const [c, s] = arg('--mode', 'off:40').split(':');
const MODE = { compositing: c === 'on', step: Number(s) };
const THREAD_PATH = '/board/g/thread/100010000';

// Each probe: a style sheet and/or a script run once the thread has painted.
const probes = {
  plain: { plain: true },
  thread: {},
  'native-scrollbar': { css: '.thread-scroll{scrollbar-width:thin!important;scrollbar-color:gray transparent!important}' },
  'no-map': { css: '[data-testid=thread-minimap]{display:none!important}' },
  'no-buttons': { css: '[data-testid=scroll-buttons]{display:none!important}' },
  'no-gutter': { css: '[data-testid=thread-scroll]{padding-right:1rem!important}' },
  'no-wrap': { css: '[data-post-no] > div.flex-wrap{flex-wrap:nowrap!important}' },
  'no-header': { css: '[data-testid=thread-header]{display:none!important}' },
  'no-radius': { css: '[data-post-no]{border-radius:0!important}' },
  'no-images': { css: '[data-post-no] img{visibility:hidden!important}' },
  'overscan-16': { script: 'window.__dwOverscan = 16' },
  'overscan-30': { script: 'window.__dwOverscan = 30' },
  'overscan-4': { script: 'window.__dwOverscan = 4' },
  'overscan-2': { script: 'window.__dwOverscan = 2' },
  'bookmark-color': { css: '[data-post-no] header button[aria-pressed=false]{opacity:1!important;color:transparent!important}' },
  'radius-card': { css: '[data-post-no]{border-radius:0!important;transition:none!important}' },
  'radius-inner': { css: '[data-post-no] *{border-radius:0!important}' },
  'card-no-border': { css: '[data-post-no]{border-color:transparent!important}' },
  'card-no-bg': { css: '[data-post-no]{background:transparent!important}' },
  'no-overlays': { css: '[data-testid=thread-header],[data-testid=thread-minimap],[data-testid=scroll-buttons]{display:none!important}' },
  'no-media': { css: '[data-post-no] button[data-media-state]{display:none!important}' },
  'no-pulse': { css: '.animate-pulse{animation:none!important}' },
  'no-transitions': { css: '[data-testid=thread-view] *{transition:none!important}' },
  'no-header-anim': { css: '[data-testid=thread-header]{transition:none!important}' },
  'rows-contained': { css: '[data-testid=thread-rows] > div{contain:layout paint}' },
  'no-clip': { css: '[data-post-no] button[data-media-state]{overflow:visible!important;border-radius:0!important}' },
  'flat-cards': { css: '[data-post-no]{border-radius:0!important;transition:none!important}[data-post-no] *{border-radius:0!important}' },
};
const only = arg('--only', null);
const names = only ? ['thread', 'plain', ...only.split(',').filter((n) => n !== 'thread' && n !== 'plain')] : Object.keys(probes);

let group = 0;
async function measure(session, name) {
  const p = probes[name];
  await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
  if (p.plain) {
    await timedNavigation(session, '/__bench/plain-thread/g/100010000', '[data-testid=plain-thread] li');
  } else {
    await timedNavigation(session, THREAD_PATH, '[data-testid=thread-rows] [data-post-no]');
    await session.execute(
      `const [css] = arguments; document.getElementById('probe-style')?.remove(); delete window.__dwOverscan;
      if (css) { const s = document.createElement('style'); s.id = 'probe-style'; s.textContent = css; document.head.appendChild(s); }`,
      p.css ?? '',
    );
    if (p.script) await session.execute(p.script);
  }
  await sleep(1500);
  return scrollFrames(session, p.plain ? '[data-testid=plain-thread-scroll]' : '[data-testid=thread-scroll]', { step: MODE.step, ms: 4000, group });
}

const fixture = await startFixture();
try {
  console.log(`probe: compositing ${MODE.compositing ? 'on' : 'off'}, ${MODE.step} px; ${ROUNDS} rounds; load ${load()}`);
  const app = await launchApp({ home: homeWithSettings({ useTriPaneLayout: false }), env: compositingEnv(MODE.compositing) });
  try {
    const { session } = app;
    group = app.group;
    await session.cmd('POST', '/timeouts', { script: 120000 });
    await openIdlePage(session);
    for (const name of ['thread', 'plain']) await measure(session, name);
    const results = Object.fromEntries(names.map((n) => [n, []]));
    for (let i = 0; i < ROUNDS; i++) {
      const order = i % 2 ? [...names].reverse() : names;
      for (const name of order) results[name].push(await measure(session, name));
    }
    for (const name of names) {
      const r = results[name];
      console.log(
        `  ${name.padEnd(18)} frames ${spread(r, 'frames')}, median ${spread(r, 'median')} ms, p95 ${spread(r, 'p95')}, max ${spread(r, 'max')}, over 100 ${spread(r, 'over100')}, cpu/frame ${spread(r, 'cpu', 1)} ms; ÷ plain: median ${medianRatio(r, results.plain, 'median')}, p95 ${medianRatio(r, results.plain, 'p95')}, cpu/frame ${medianRatio(r, results.plain, 'cpu')}`,
      );
    }
    console.log(`load at the end ${load()}`);
  } finally {
    await app.close();
  }
} finally {
  await fixture.stop();
}
