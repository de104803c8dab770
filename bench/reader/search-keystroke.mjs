// Typing in the two searches: the thread's "Search in thread..." on the
// 3,000-post thread and the catalog's search on /g/ (150 cards), each against
// a plain page filtering the same texts at every keystroke (the thread's
// comments into a plain list, "/__bench/plain-search/thread/..."; the
// catalog's cards as plain cards with their thumbnail,
// "/__bench/plain-catalog/<board>/catalog"), alternating rounds. A keystroke is set into
// the field as typing does (an input event); "field" is the time to the end of
// the second animation frame after it (the field painted), "result" the time
// until the page shows that keystroke's result (its list marked with the text)
// and has painted it. The text is typed one letter at a time and taken back
// again, so the list goes from many matches to few and back. "CPU per
// keystroke" is what the app's processes used over a round's keystrokes (and
// the pauses between them), per keystroke: a cost the machine's load changes
// less than the times.
// Goals: a keystroke painted within 50 ms (p95, low load) and within 1.5x of
// the plain page.
// Runs the test build of the host under Xvfb:
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/reader/search-keystroke.mjs [--rounds N] [--only thread|catalog]
import { readFileSync } from 'node:fs';
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { openIdlePage, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';
import { groupCpuMs, medianRatio, spread } from '../lib/scroll-frames.mjs';

const ROUNDS = roundsFrom(3);
const onlyArg = process.argv.indexOf('--only');
const ONLY = onlyArg >= 0 ? process.argv[onlyArg + 1] : null;
const WORD = 'keyboard';
const texts = [...Array.from({ length: WORD.length }, (_, i) => WORD.slice(0, i + 1)), ...Array.from({ length: WORD.length }, (_, i) => WORD.slice(0, WORD.length - 1 - i))];

const searches = {
  thread: {
    ours: { path: '/board/g/thread/100010000', ready: '[data-testid=thread-rows] [data-post-no]', input: 'input[placeholder="Search in thread..."]', shown: '[data-testid=thread-scroll]' },
    plain: { path: '/__bench/plain-search/thread/g/100010000', ready: '[data-testid=plain-search][data-ready]', input: '[data-testid=plain-search-input]', shown: '[data-testid=plain-search]' },
  },
  catalog: {
    ours: { path: '/board/g', ready: '[data-testid=catalog-body] [data-thread]', input: '[data-testid=catalog-header] input[type=text]', shown: '[data-testid=catalog-body]' },
    // The plain page of the same cards (thumbnail and texts), filtered at every keystroke.
    plain: { path: '/__bench/plain-catalog/g/catalog', ready: '[data-testid=plain-catalog][data-ready]', input: '[data-testid=plain-catalog-input]', shown: '[data-testid=plain-catalog]' },
  },
};

/** One keystroke: the field's new text set as typing sets it; ms to the field painted and to the result painted. */
function keystroke(session, v, text) {
  return session.executeAsync(
    `const [inputSel, shownSel, text] = arguments;
    const done = arguments[arguments.length - 1];
    const input = document.querySelector(inputSel);
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const t0 = performance.now();
    setValue.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    let field = null;
    requestAnimationFrame(() => requestAnimationFrame(() => { field = performance.now() - t0; }));
    const check = () => {
      const el = document.querySelector(shownSel);
      if (el && el.getAttribute('data-shown-search') === text) {
        return requestAnimationFrame(() => setTimeout(() => {
          const result = performance.now() - t0;
          const finish = () => (field === null ? requestAnimationFrame(finish) : done({ field, result: Math.max(result, field) }));
          finish();
        }, 0));
      }
      if (performance.now() - t0 > 20000) return done({ error: 'never shown: ' + text });
      requestAnimationFrame(check);
    };
    check();`,
    v.input,
    v.shown,
    text,
  );
}

const p95 = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.min(v.length - 1, Math.floor(0.95 * v.length))];
};
const med = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};

async function round(session, v) {
  await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
  await timedNavigation(session, v.path, v.ready);
  await sleep(1500);
  // A search left from an earlier round starts empty.
  await keystroke(session, v, '');
  await sleep(300);
  const field = [];
  const result = [];
  const cpu0 = groupCpuMs(group);
  for (const text of texts) {
    const r = await keystroke(session, v, text);
    if (r.error) throw new Error(r.error);
    field.push(r.field);
    result.push(r.result);
    await sleep(150);
  }
  const cpu = (groupCpuMs(group) - cpu0) / texts.length;
  return { fieldMedian: med(field), fieldP95: p95(field), resultMedian: med(result), resultP95: p95(result), cpu };
}

const fixture = await startFixture();
const app = await launchApp({ home: homeWithSettings({ useTriPaneLayout: false }) });
// The app's process group: the CPU a keystroke costs, whatever the machine's load.
const { group } = app;
try {
  const { session } = app;
  await openIdlePage(session);
  const load = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  console.log(`keystrokes typing "${WORD}" and taking it back (${texts.length} each round); ${ROUNDS} alternating rounds; load ${load}`);
  console.log('ms from the keystroke; figures: min / median / max over the rounds of each round\'s median or p95');
  for (const [name, variants] of Object.entries(searches)) {
    if (ONLY && name !== ONLY) continue;
    // Once each untimed: code chunks and data ready.
    await round(session, variants.ours);
    await round(session, variants.plain);
    const results = { ours: [], plain: [] };
    for (let i = 0; i < ROUNDS; i++) {
      const order = i % 2 ? ['plain', 'ours'] : ['ours', 'plain'];
      for (const which of order) results[which].push(await round(session, variants[which]));
    }
    console.log(`${name === 'thread' ? 'thread search (3,000 posts)' : 'catalog search (/g/, 150 cards)'}:`);
    for (const which of ['ours', 'plain']) {
      const r = results[which];
      console.log(
        `  ${which === 'ours' ? 'ours      ' : 'plain page'}: field painted median ${spread(r, 'fieldMedian')}, p95 ${spread(r, 'fieldP95')}; result painted median ${spread(r, 'resultMedian')}, p95 ${spread(r, 'resultP95')}; CPU per keystroke ${spread(r, 'cpu', 1)}`,
      );
    }
    const { ours, plain } = results;
    console.log(
      `  ratio ours ÷ plain: field p95 ${medianRatio(ours, plain, 'fieldP95')}, result p95 ${medianRatio(ours, plain, 'resultP95')}, CPU per keystroke ${medianRatio(ours, plain, 'cpu')} (goal: field p95 within 50 ms at low load and at most 1.5)`,
    );
  }
  console.log(`load at the end ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
} finally {
  await app.close();
  await fixture.stop();
}
