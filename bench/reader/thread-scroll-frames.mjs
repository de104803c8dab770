// What the long frames of a scripted scroll of the 3,000-post thread have in
// common: for every frame its gap, the script time of the frame's own work
// (from the animation frame to the next task), the rows the list mounted and
// dropped, pictures that entered, and whether the header was moving; and the
// CPU each thread of the app's processes used per frame (the web process's
// main thread, its painting workers, the software GL threads, the
// compositor). Prints the slowest frames and a summary by kind, and how long
// the steps that mount rows ahead between frames took. With --plain it
// scrolls the plain list instead. A diagnostic beside thread-scroll.mjs.
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/reader/thread-scroll-frames.mjs [--mode on:40] [--rounds N] [--css TEXT] [--plain]
import { readdirSync, readFileSync } from 'node:fs';
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { openIdlePage, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';
import { compositingEnv } from '../lib/scroll-frames.mjs';

const ROUNDS = roundsFrom(2);
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const [c, s] = arg('--mode', 'on:40').split(':');
const MODE = { compositing: c === 'on', step: Number(s) };
const CSS = arg('--css', '');
const PLAIN = process.argv.includes('--plain');

/** CPU ticks (10 ms) of every thread of the app's process group, keyed "process/thread". */
function threadTicks(group) {
  const out = new Map();
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    let tasks;
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]) !== group) continue;
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    const proc = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    for (const tid of tasks) {
      try {
        const st = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = st.slice(st.indexOf('(') + 1, st.lastIndexOf(')')).replace(/\d+$/, '#');
        const f = st.slice(st.lastIndexOf(')') + 2).split(' ');
        const key = `${proc}/${name}`;
        out.set(key, (out.get(key) ?? 0) + Number(f[11]) + Number(f[12]));
      } catch {}
    }
  }
  return out;
}

const script = `const [step, ms, css, plain] = arguments;
const done = arguments[arguments.length - 1];
document.getElementById('probe-style')?.remove();
if (css) { const st = document.createElement('style'); st.id = 'probe-style'; st.textContent = css; document.head.appendChild(st); }
const el = document.querySelector(plain ? '[data-testid=plain-thread-scroll]' : '[data-testid=thread-scroll]');
const rows = document.querySelector('[data-testid=thread-rows]');
const header = document.querySelector('[data-testid=thread-header]');
el.scrollTop = 0;
let mounted = 0, dropped = 0, pictures = 0;
const mo = new MutationObserver((list) => {
  for (const m of list) {
    for (const n of m.addedNodes) if (n.nodeType === 1 && n.parentNode === rows) { mounted++; pictures += n.querySelectorAll('img').length; }
    for (const n of m.removedNodes) if (n.nodeType === 1 && m.target === rows) dropped++;
  }
});
if (rows) mo.observe(rows, { childList: true });
const frames = [];
let t0 = null, last = null;
const tick = (now) => {
  const js0 = performance.now();
  if (last !== null) {
    // What the previous frame did: its gap, and the rows its scroll step mounted and dropped.
    Object.assign(frames[frames.length - 1], { gap: now - last, mounted, dropped, pictures });
    mounted = dropped = pictures = 0;
  }
  last = now;
  if (t0 === null) t0 = now;
  if (now - t0 >= ms) {
    mo.disconnect();
    frames.pop();
    return done(frames);
  }
  const f = { header: header ? getComputedStyle(header).transform : '', task: 0 };
  frames.push(f);
  el.scrollTop += step;
  requestAnimationFrame(tick);
  // The work after this callback up to the next task: React's render of the list, layout, and the frame's painting on the main thread.
  setTimeout(() => { f.task = performance.now() - js0; }, 0);
};
requestAnimationFrame(() => requestAnimationFrame(tick));`;

const fixture = await startFixture();
try {
  console.log(`frames: compositing ${MODE.compositing ? 'on' : 'off'}, ${MODE.step} px; ${ROUNDS} rounds; load ${load()}${CSS ? '; css ' + CSS : ''}`);
  const app = await launchApp({ home: homeWithSettings({ useTriPaneLayout: false }), env: compositingEnv(MODE.compositing) });
  try {
    const { session } = app;
    await session.cmd('POST', '/timeouts', { script: 120000 });
    await openIdlePage(session);
    const all = [];
    const steps = [];
    const cpu = new Map();
    const aheadSteps = (reset) =>
      session.execute(`const r = window.__DW_TEST_READER__?.rowRenders; if (!r?.aheadSteps) return []; const s = r.aheadSteps.slice(); if (arguments[0]) r.aheadSteps.length = 0; return s;`, reset);
    for (let i = 0; i <= ROUNDS; i++) {
      await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
      if (PLAIN) await timedNavigation(session, '/__bench/plain-thread/g/100010000', '[data-testid=plain-thread] li');
      else await timedNavigation(session, '/board/g/thread/100010000', '[data-testid=thread-rows] [data-post-no]');
      await sleep(1500);
      await aheadSteps(true);
      const before = threadTicks(app.group);
      const frames = await session.executeAsync(script, MODE.step, 4000, CSS, PLAIN);
      const after = threadTicks(app.group);
      if (i > 0) steps.push(...(await aheadSteps(true)));
      if (i > 0) for (const [k, v] of after) cpu.set(k, (cpu.get(k) ?? 0) + v - (before.get(k) ?? 0));
      if (i > 0) all.push(...frames.map((f, k) => ({ ...f, k, round: i })));
    }
    const gaps = all.map((f) => f.gap).sort((a, b) => a - b);
    const q = (p) => gaps[Math.min(gaps.length - 1, Math.floor(p * gaps.length))];
    console.log(`frames ${all.length}, median ${q(0.5).toFixed(1)}, p95 ${q(0.95).toFixed(1)}, max ${gaps[gaps.length - 1].toFixed(1)}`);
    const p95 = q(0.95);
    const slow = all.filter((f) => f.gap >= p95);
    const fast = all.filter((f) => f.gap < p95);
    const mean = (xs, k) => (xs.length ? xs.reduce((a, f) => a + f[k], 0) / xs.length : 0);
    for (const [name, xs] of [['at or over p95', slow], ['under p95', fast]])
      console.log(`  ${name}: n ${xs.length}, mounted/frame ${mean(xs, 'mounted').toFixed(2)}, dropped ${mean(xs, 'dropped').toFixed(2)}, pictures ${mean(xs, 'pictures').toFixed(2)}, task ms ${mean(xs, 'task').toFixed(1)}, share with a mount ${(xs.filter((f) => f.mounted > 0).length / Math.max(1, xs.length)).toFixed(2)}`);
    if (steps.length) {
      const st = [...steps].sort((a, b) => a - b);
      const at = (p) => st[Math.min(st.length - 1, Math.floor(p * st.length))].toFixed(1);
      console.log(`  steps mounting rows ahead between frames: ${st.length}, median ${at(0.5)} ms, p95 ${at(0.95)} ms, max ${st[st.length - 1].toFixed(1)} ms`);
    }
    console.log('slowest 15:');
    for (const f of [...all].sort((a, b) => b.gap - a.gap).slice(0, 15))
      console.log(`  r${f.round} #${f.k}: gap ${f.gap.toFixed(1)} task ${f.task.toFixed(1)} mounted ${f.mounted} dropped ${f.dropped} pictures ${f.pictures} header ${f.header}`);
    console.log('CPU ms per frame by thread:');
    for (const [k, v] of [...cpu].sort((a, b) => b[1] - a[1]).slice(0, 14)) if (v > 0) console.log(`  ${k}: ${((v * 10) / all.length).toFixed(1)}`);
    console.log(`load at the end ${load()}`);
  } finally {
    await app.close();
  }
} finally {
  await fixture.stop();
}
