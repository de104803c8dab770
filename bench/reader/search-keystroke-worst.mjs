// The slowest keystroke in the two searches: the thread's "Search in thread..."
// on the long thread of /g/ (3,000 posts) and the catalog's search on /g/
// (150 cards), each against the plain page filtering the same texts
// ("/__bench/plain-search/thread/..." and "/__bench/plain-catalog/g/catalog"),
// in alternating rounds. A round opens the page (from the idle page, as a link
// would), waits for its rows (the catalog: 100 cards or more), then two
// seconds, and types "kettle" and erases it one character at a time: 12
// keystrokes. A keystroke sets the field's value through the input element's
// native value setter and dispatches a bubbling input event; its time runs
// from just before the set to the second animation frame after it (the frame
// that painted the field is over). The next keystroke waits until the list has
// shown and painted this one's result, then 150 ms. A round's figure is its
// worst keystroke; each round also gives its median and which keystroke was
// the worst. The split of a keystroke: "event" the input event's own work
// (React's render and commit of the field), "frame 1" from there to the first
// animation frame, "frame 2" from it to the second.
// Goal: the worst keystroke of every round within 50 ms.
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/reader/search-keystroke-worst.mjs [--rounds N] [--only thread|catalog] [--no-plain]
//     [--baseline path/to/driftwell] [--split] [--load] [--compositing] [--style CSS] [--no-wait] [--gap MS] [--settle MS]
import { readFileSync } from 'node:fs';
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { compositingEnv, groupCpuMs } from '../lib/scroll-frames.mjs';
import { appOrigin, median, openIdlePage, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';

const ROUNDS = roundsFrom(5);
const onlyArg = process.argv.indexOf('--only');
const ONLY = onlyArg >= 0 ? process.argv[onlyArg + 1] : null;
const PLAIN = !process.argv.includes('--no-plain');
// --no-wait: the next keystroke follows once this one's field has painted, without waiting for its result.
// --load: each round loads the page anew at its path, in place of navigating inside the page.
const FULL_LOAD = process.argv.includes('--load');
const SPLIT = process.argv.includes('--split');
const WAIT = !process.argv.includes('--no-wait');
const gapArg = process.argv.indexOf('--gap');
const settleArg = process.argv.indexOf('--settle');
const SETTLE = settleArg >= 0 ? Number(process.argv[settleArg + 1]) : 2000;
const GAP = gapArg >= 0 ? Number(process.argv[gapArg + 1]) : 150;
const WORD = 'kettle';
const texts = [...Array.from({ length: WORD.length }, (_, i) => WORD.slice(0, i + 1)), ...Array.from({ length: WORD.length }, (_, i) => WORD.slice(0, WORD.length - 1 - i))];
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

const searches = {
  thread: {
    title: 'thread search (/g/ thread 100010000, 3,000 posts)',
    ours: { path: '/board/g/thread/100010000', ready: '[data-testid=thread-rows] [data-post-no]', min: 1, input: 'input[placeholder="Search in thread..."]', shown: '[data-testid=thread-scroll]' },
    plain: { path: '/__bench/plain-search/thread/g/100010000', ready: '[data-testid=plain-search][data-ready]', min: 1, input: '[data-testid=plain-search-input]', shown: '[data-testid=plain-search]' },
  },
  catalog: {
    title: 'catalog search (/g/, 150 cards)',
    ours: { path: '/board/g', ready: '[data-testid=catalog-body] [data-thread]', min: 100, input: '[data-testid=catalog-header] input[type=text]', shown: '[data-testid=catalog-body]' },
    plain: { path: '/__bench/plain-catalog/g/catalog', ready: '[data-testid=plain-catalog][data-ready]', min: 1, input: '[data-testid=plain-catalog-input]', shown: '[data-testid=plain-catalog]' },
  },
};

/**
 * One keystroke: ms from just before the value is set to the second animation
 * frame after it, with its split; then waits for its result painted. With
 * `split` a timing-only callback is asked for in the frame before the set, and
 * a task after the first frame: "paint 1" is the first frame's rendering (from
 * its animation callbacks to the task after it), "to frame 2" the wait for the
 * next frame, "frame 2 callbacks" what runs in the second frame's animation
 * callbacks ahead of the probe's own (the list's hand-off).
 */
function keystroke(session, v, text) {
  return session.executeAsync(
    `const [inputSel, shownSel, text, wait, split] = arguments;
    const done = arguments[arguments.length - 1];
    const input = document.querySelector(inputSel);
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    let t0 = 0;
    let a2 = null;
    let after1 = null;
    const go = () => {
      t0 = performance.now();
      setValue.call(input, text);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      event = performance.now() - t0;
      requestAnimationFrame(() => {
        raf1 = performance.now() - t0;
        if (split) setTimeout(() => { after1 = performance.now() - t0; }, 0);
        requestAnimationFrame(() => { field = performance.now() - t0; });
      });
      requestAnimationFrame(check);
    };
    let event = null;
    let raf1 = null;
    let field = null;
    const figures = (result) => ({
      field, event, frame1: raf1 - event, frame2: field - raf1, result,
      paint1: split ? after1 - raf1 : 0, toFrame2: split ? a2 - after1 : 0, callbacks2: split ? field - a2 : 0,
    });
    const check = () => {
      const el = document.querySelector(shownSel);
      if (field !== null && !wait) return done(figures(0));
      if (field !== null && el && el.getAttribute('data-shown-search') === text) {
        return requestAnimationFrame(() => setTimeout(() => done(figures(performance.now() - t0)), 0));
      }
      if (performance.now() - t0 > 20000) return done({ error: 'never shown: ' + JSON.stringify(text) });
      requestAnimationFrame(check);
    };
    if (!split) return go();
    // The timing callbacks go first in each frame: asked for a frame ahead of the page's.
    requestAnimationFrame(() => {
      requestAnimationFrame(() => requestAnimationFrame(() => { a2 = performance.now() - t0; }));
      setTimeout(go, 0);
    });`,
    v.input,
    v.shown,
    text,
    WAIT,
    SPLIT,
  );
}

async function round({ session, group }, v) {
  if (process.env.DW_BENCH_VERBOSE) console.error('round', v.path);
  if (FULL_LOAD) {
    // The page loaded anew at the path: its scripts start cold.
    await session.get(`${appOrigin}${v.path}`);
    await session.waitFor(`return document.querySelectorAll(${JSON.stringify(v.ready)}).length >= ${v.min}`, { timeout: 60000 });
  } else {
    await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
    await timedNavigation(session, v.path, v.ready, v.min);
  }
  await sleep(SETTLE);
  const keys = [];
  const cpu0 = groupCpuMs(group);
  for (const text of texts) {
    const r = await keystroke(session, v, text);
    if (r.error) throw new Error(r.error);
    keys.push(r);
    if (GAP) await sleep(GAP);
  }
  // What the app's processes used over the keystrokes (their results and the pauses included), per keystroke.
  const cpu = (groupCpuMs(group) - cpu0) / texts.length;
  const worstAt = keys.reduce((w, k, i) => (k.field > keys[w].field ? i : w), 0);
  return { keys, worst: keys[worstAt].field, worstAt, median: median(keys.map((k) => k.field)), cpu };
}

const keyName = (i) => `#${i + 1} ${JSON.stringify(texts[i])}`;
const f0 = (x) => x.toFixed(0);

// --baseline PATH: another build of the host (its driftwell executable, with web-extensions/ beside it)
// typed into in the same rounds, alternating with this one: before and after a change, side by side.
const baseArg = process.argv.indexOf('--baseline');
const BASELINE = baseArg >= 0 ? process.argv[baseArg + 1] : null;
// --compositing: the web view composited (software GL), where the end-to-end runs have it off.
const COMPOSITING = process.argv.includes('--compositing');

// --style CSS: a style sheet set into the page for the whole run, to see what a piece of it costs.
const styleArg = process.argv.indexOf('--style');
const STYLE = styleArg >= 0 ? process.argv[styleArg + 1] : null;

async function openApp(binary) {
  const app = await launchApp({ home: homeWithSettings({ useTriPaneLayout: false }), env: compositingEnv(COMPOSITING), ...(binary ? { binary } : {}) });
  await app.session.setWindowRect({ width: 1400, height: 900 });
  await openIdlePage(app.session);
  if (STYLE) await app.session.execute(`const s = document.createElement('style'); s.textContent = arguments[0]; document.head.append(s); return true;`, STYLE);
  return app;
}

const fixture = await startFixture();
const apps = [];
try {
  const app = await openApp(null);
  apps.push(app);
  const base = BASELINE ? await openApp(BASELINE) : null;
  if (base) apps.push(base);
  const { session } = app;
  const variants = [['ours', app], ...(base ? [['baseline', base]] : []), ...(PLAIN ? [['plain', app]] : [])];
  console.log(`typing "${WORD}" and erasing it: ${texts.length} keystrokes a round, ${ROUNDS} rounds of ${variants.map(([w]) => w).join(', ')}, alternating${COMPOSITING ? ', compositing on' : ''}; load ${load()}`);
  console.log(`window ${await session.execute('return [innerWidth, innerHeight].join("x")')}; ms from the value set to the second animation frame after it`);
  const label = { ours: 'ours      ', baseline: 'baseline  ', plain: 'plain page' };
  for (const [name, s] of Object.entries(searches)) {
    if (ONLY && name !== ONLY) continue;
    const results = Object.fromEntries(variants.map(([w]) => [w, []]));
    for (let i = 0; i < ROUNDS; i++) {
      for (const [w, sess] of i % 2 ? [...variants].reverse() : variants) results[w].push(await round(sess, s[w === 'plain' ? 'plain' : 'ours']));
    }
    console.log(`${s.title}:`);
    for (const [w] of variants) {
      const rs = results[w];
      console.log(`  ${label[w]}: worst ${rs.map((r) => f0(r.worst)).join(' ')} (median of rounds ${f0(median(rs.map((r) => r.worst)))}); median ${rs.map((r) => f0(r.median)).join(' ')}; worst at ${rs.map((r) => keyName(r.worstAt)).join(', ')}; CPU per keystroke ${f0(median(rs.map((r) => r.cpu)))}`);
      const split = (k) => texts.map((_, i) => f0(median(rs.map((r) => r.keys[i][k])))).join(' ');
      console.log(`    each keystroke, median over rounds: field ${split('field')}`);
      console.log(`      event ${split('event')} | frame 1 ${split('frame1')} | frame 2 ${split('frame2')} | result ${split('result')}`);
      if (SPLIT) console.log(`      frame 2 = paint 1 ${split('paint1')} | to frame 2 ${split('toFrame2')} | frame 2 callbacks ${split('callbacks2')}`);
    }
    const worstOf = (w) => median(results[w].map((x) => x.worst));
    const medianOf = (w) => median(results[w].map((x) => x.median));
    for (const [w] of variants.slice(1)) {
      console.log(`  ratio ours ÷ ${w}: worst keystroke ${(worstOf('ours') / worstOf(w)).toFixed(2)}, median keystroke ${(medianOf('ours') / medianOf(w)).toFixed(2)}, CPU per keystroke ${(median(results.ours.map((x) => x.cpu)) / median(results[w].map((x) => x.cpu))).toFixed(2)} (medians over rounds; goal: ours within 50 ms in every round)`);
    }
  }
  console.log(`load at the end ${load()}`);
} finally {
  for (const a of apps) await a.close();
  await fixture.stop();
}
