// Where a keystroke in the catalog's search goes: the catalog on /g/ (150
// cards, the grid mode) with one piece at a time changed by a style sheet (or
// a script) set into the page after it has painted, against the page as it is and the plain
// page of the same cards, in alternating rounds. A diagnostic beside
// bench/reader/search-keystroke.mjs. Each keystroke is split into: script (the
// input event's handlers, React's render and commit), commit (when the cards
// show the text), gridLayout (style and layout forced right then, split into
// style, with the render tree's update, and layout; left out with
// --no-force), render (what the frame that paints the commit does after it:
// style, layout and painting), to the first animation frame, from it to the
// second, the field painted and the result painted. --per-text gives each text's medians.
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/browse/catalog-keystroke-probe.mjs [--rounds N] [--only a,b] [--no-force]
import { readFileSync } from 'node:fs';
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { openIdlePage, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';

const ROUNDS = roundsFrom(3);
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const FORCE = !process.argv.includes('--no-force');
const WORD = 'keyboard';
const texts = [...Array.from({ length: WORD.length }, (_, i) => WORD.slice(0, i + 1)), ...Array.from({ length: WORD.length }, (_, i) => WORD.slice(0, WORD.length - 1 - i))];

const ours = { path: '/board/g', ready: '[data-testid=catalog-body] [data-thread]', input: '[data-testid=catalog-header] input[type=text]', shown: '[data-testid=catalog-body]' };
const plain = { path: '/__bench/plain-catalog/g/catalog', ready: '[data-testid=plain-catalog][data-ready]', input: '[data-testid=plain-catalog-input]', shown: '[data-testid=plain-catalog]' };
const cards = '[data-testid=catalog-body] [data-mode=catalog] > a';

const probes = {
  plain: { ...plain },
  ours: { ...ours },
  // Hidden cards still take their place: the React work and the field, no new layout of the grid.
  'hidden-noop': { ...ours, css: `${cards}[hidden]{display:flex!important;visibility:hidden}` },
  'no-images': { ...ours, css: `${cards} img{visibility:hidden!important}` },
  contain: { ...ours, css: `${cards}{contain:layout paint style}` },
  cv: { ...ours, css: `${cards}{content-visibility:auto;contain-intrinsic-size:auto 320px}` },
  'grid-contain': { ...ours, css: `[data-testid=catalog-body] [data-mode=catalog]{contain:layout paint style}` },
  'header-contain': { ...ours, css: `[data-testid=catalog-header]{contain:layout paint style}` },
  // Unmatched cards kept rendered but skipped, out of the grid's flow, in place of display:none.
  'cv-hidden': { ...ours, css: `@layer base { ${cards}[hidden]{display:flex!important;position:absolute;visibility:hidden;content-visibility:hidden} }` },
  'no-cv': { ...ours, css: `.catalog-card-body, .catalog-card-picture, .catalog-card-text{content-visibility:visible!important}` },
  // Pictures decoded when painted, as the plain page's are, in place of asynchronously.
  'sync-decode': { ...ours, script: `document.querySelectorAll('${cards} img').forEach((i) => { i.decoding = 'sync'; })` },
  'no-cv-sync': {
    ...ours,
    css: `.catalog-card-body, .catalog-card-picture, .catalog-card-text{content-visibility:visible!important}`,
    script: `document.querySelectorAll('${cards} img').forEach((i) => { i.decoding = 'sync'; })`,
  },
  'no-round': { ...ours, css: `${cards}, ${cards} *{border-radius:0!important}` },
  'no-border': { ...ours, css: `${cards}{border-width:0!important}` },
  'no-svg': { ...ours, css: `${cards} svg{display:none!important}` },
  'no-clamp': { ...ours, css: `${cards} .line-clamp-2, ${cards} .line-clamp-3{display:block!important;-webkit-line-clamp:none!important;max-height:3lh}` },
  'no-text': { ...ours, css: `${cards} .p-2\\.5{display:none!important}` },
  // Every row as tall as the tallest card at 1400x900 and each card sized by its row alone.
  'fixed-rows': { ...ours, css: `[data-testid=catalog-body] [data-mode=catalog]{grid-auto-rows:300px} ${cards}{contain:strict}` },
  'no-svg-clamp': { ...ours, css: `${cards} svg{display:none!important} ${cards} .line-clamp-2, ${cards} .line-clamp-3{display:block!important;-webkit-line-clamp:none!important;max-height:3lh}` },
};

function keystroke(session, v, text) {
  return session.executeAsync(
    `const [inputSel, shownSel, text, force] = arguments;
    const done = arguments[arguments.length - 1];
    const input = document.querySelector(inputSel);
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    let commit = null;
    const shownEl = document.querySelector(shownSel);
    let gridLayout = 0;
    let style = 0;
    let layout = 0;
    // The rendering after the commit: from it to the task after the frame that
    // paints it. A commit inside an animation frame (the catalog's hand-off) is
    // styled, laid out and painted in that frame: a task queued then runs after
    // it. A commit in the event's task (the plain page) is rendered in the next
    // frame: timed from that frame's animation callbacks to the task after it.
    // A text shown already has no commit to wait for: nothing is rendered for it.
    let render = shownEl.getAttribute('data-shown-search') === text ? 0 : null;
    let rafs = 0;
    const countFrames = () => { rafs += 1; if (render === null) requestAnimationFrame(countFrames); };
    requestAnimationFrame(countFrames);
    const mo = new MutationObserver(() => {
      if (commit !== null || shownEl.getAttribute('data-shown-search') !== text) return;
      commit = performance.now() - t0;
      const at = performance.now();
      const framesAtCommit = rafs;
      setTimeout(() => {
        if (rafs === framesAtCommit) {
          requestAnimationFrame(() => { const t = performance.now(); setTimeout(() => { render = performance.now() - t; }, 0); });
        } else render = performance.now() - at;
      }, 0);
      if (force) {
        // Style (with the render tree's update) first, then layout.
        getComputedStyle(shownEl).color;
        style = performance.now() - t0 - commit;
        document.documentElement.offsetHeight;
        gridLayout = performance.now() - t0 - commit;
        layout = gridLayout - style;
      }
    });
    mo.observe(shownEl, { attributes: true, attributeFilter: ['data-shown-search'] });
    const t0 = performance.now();
    setValue.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    const script = performance.now() - t0;
    let raf1 = null;
    let field = null;
    requestAnimationFrame(() => {
      raf1 = performance.now() - t0;
      requestAnimationFrame(() => { field = performance.now() - t0; });
    });
    const check = () => {
      const el = document.querySelector(shownSel);
      if (el && el.getAttribute('data-shown-search') === text) {
        return requestAnimationFrame(() => setTimeout(() => {
          const result = performance.now() - t0;
          const finish = () => (field === null || render === null ? requestAnimationFrame(finish) : (mo.disconnect(), done({ commit: commit ?? 0, gridLayout, script, style, layout, render, raf1, frame1: field - raf1, field, result: Math.max(result, field) })));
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
    FORCE,
  );
}

const KEYS = ['commit', 'gridLayout', 'script', 'style', 'layout', 'render', 'raf1', 'frame1', 'field', 'result'];

async function round(session, v) {
  await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
  await timedNavigation(session, v.path, v.ready);
  await session.execute(
    `document.getElementById('dw-probe')?.remove();
    if (arguments[0]) { const s = document.createElement('style'); s.id = 'dw-probe'; s.textContent = arguments[0]; document.head.append(s); }`,
    v.css ?? '',
  );
  await sleep(1500);
  // A change made by script once the cards are all drawn.
  if (v.script) await session.execute(`${v.script}; return true`);
  await keystroke(session, v, '');
  await sleep(300);
  const out = Object.fromEntries(KEYS.map((k) => [k, []]));
  for (const text of texts) {
    const r = await keystroke(session, v, text);
    if (r.error) throw new Error(r.error);
    for (const k of KEYS) out[k].push(r[k]);
    await sleep(150);
  }
  return out;
}

const pct = (values, p) => {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.min(v.length - 1, Math.floor(p * v.length))];
};

const only = arg('--only', null)?.split(',');
const chosen = Object.entries(probes).filter(([name]) => !only || only.includes(name));
const fixture = await startFixture();
const app = await launchApp({ home: homeWithSettings({ useTriPaneLayout: false }) });
try {
  const { session } = app;
  await openIdlePage(session);
  console.log(`catalog keystroke split, ${texts.length} keystrokes a round, ${ROUNDS} alternating rounds${FORCE ? ', layout forced once the cards show the text' : ''}; load ${load()}`);
  for (const [, v] of chosen) await round(session, v);
  const all = Object.fromEntries(chosen.map(([name]) => [name, Object.fromEntries(KEYS.map((k) => [k, []]))]));
  for (let i = 0; i < ROUNDS; i++) {
    const order = i % 2 ? [...chosen].reverse() : chosen;
    for (const [name, v] of order) {
      const r = await round(session, v);
      for (const k of KEYS) all[name][k].push(...r[k]);
    }
  }
  console.log('ms, median / p95 over every keystroke of every round');
  for (const [name] of chosen) {
    const r = all[name];
    console.log(`  ${name.padEnd(15)} ${KEYS.map((k) => `${k} ${pct(r[k], 0.5).toFixed(0)}/${pct(r[k], 0.95).toFixed(0)}`).join('  ')}`);
  }
  if (process.argv.includes('--per-text')) {
    console.log('each text, median over the rounds: commit:raf1:script+style+layout / render / field / result');
    for (const [name] of chosen) {
      const r = all[name];
      const per = texts.map((t, i) => {
        const at = (k) => pct(r[k].filter((_, j) => j % texts.length === i), 0.5);
        return `${JSON.stringify(t)} ${at('commit').toFixed(0)}:${at('raf1').toFixed(0)}:${at('script').toFixed(0)}+${at('style').toFixed(0)}+${at('layout').toFixed(0)}/${at('render').toFixed(0)}/${at('field').toFixed(0)}/${at('result').toFixed(0)}`;
      });
      console.log(`  ${name.padEnd(15)} ${per.join(' ')}`);
    }
  }
  console.log(`load at the end ${load()}`);
} finally {
  await app.close();
  await fixture.stop();
}
