// Frames while a script scrolls: the scroller moves a fixed step in every
// animation frame for a fixed time; the gaps between the frames' timestamps
// are the frame times. What the scroll benches share, with their summary over
// rounds (min, median, max of each round's figure).
import { readdirSync, readFileSync } from 'node:fs';
import { fmt, median } from './host-page.mjs';

/**
 * CPU time (ms) used so far by every process of a process group (the app, its
 * web and network processes): what a frame costs, told apart from the time it
 * waits for a loaded machine.
 */
export function groupCpuMs(group) {
  let ticks = 0;
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    } catch {
      continue;
    }
    // The fields after the command name, which is in parentheses and may hold spaces.
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(f[2]) === group) ticks += Number(f[11]) + Number(f[12]);
  }
  return ticks * 10;
}

/**
 * Scrolls the element matching `selector` by `step` pixels per animation
 * frame for `ms` milliseconds, from `startTop`. Returns { frames, median, p95,
 * max, over100, travelled } (times in ms), and with `group` (the app's process
 * group) `cpu`: the CPU ms its processes used per frame. With `bounce` a page
 * shorter than the run turns at either end and goes on (`travelled` is then
 * the distance moved, both ways).
 */
export async function scrollFrames(session, selector, { step, ms = 4000, startTop = 0, group, bounce = false }) {
  const cpu0 = group ? groupCpuMs(group) : 0;
  const r = await session.executeAsync(
    `const [selector, step, ms, startTop, bounce] = arguments;
    const done = arguments[arguments.length - 1];
    const el = document.querySelector(selector);
    if (!el) return done({ error: 'no scroller: ' + selector });
    el.scrollTop = startTop;
    const times = [];
    let t0 = null;
    const from = el.scrollTop;
    let dir = 1;
    let moved = 0;
    const move = () => {
      if (!bounce) return (el.scrollTop += step);
      const end = el.scrollHeight - el.clientHeight;
      if ((dir > 0 && el.scrollTop >= end - 1) || (dir < 0 && el.scrollTop <= 0)) dir = -dir;
      const before = el.scrollTop;
      el.scrollTop = Math.max(0, Math.min(end, before + dir * step));
      moved += Math.abs(el.scrollTop - before);
    };
    requestAnimationFrame(() => requestAnimationFrame((start) => {
      t0 = start;
      times.push(start);
      const tick = (now) => {
        times.push(now);
        if (now - t0 >= ms) {
          const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
          const at = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))];
          return done({
            frames: gaps.length,
            median: at(0.5),
            p95: at(0.95),
            max: gaps[gaps.length - 1],
            over100: gaps.filter((g) => g > 100).length,
            travelled: bounce ? moved : el.scrollTop - from,
          });
        }
        move();
        requestAnimationFrame(tick);
      };
      move();
      requestAnimationFrame(tick);
    }));`,
    selector,
    step,
    ms,
    startTop,
    bounce,
  );
  if (r.error) throw new Error(r.error);
  if (group) r.cpu = (groupCpuMs(group) - cpu0) / r.frames;
  return r;
}

/** "min / median / max" of one field over rounds. */
export function spread(rounds, field, digits = 0) {
  const v = rounds.map((r) => r[field]).filter((x) => typeof x === 'number');
  if (v.length === 0) return '-';
  return `${fmt(Math.min(...v), digits)} / ${fmt(median(v), digits)} / ${fmt(Math.max(...v), digits)}`;
}

/** Ours ÷ the baseline of one field's medians. */
export function medianRatio(ours, base, field) {
  const a = median(ours.map((r) => r[field]));
  const b = median(base.map((r) => r[field]));
  return a === null || b === null || b === 0 ? '-' : (a / b).toFixed(2);
}

/**
 * The environment that turns the web view's compositing on (software GL) or off (as the end-to-end runs do).
 * The host paints with compositing layers only where it finds a GPU; "on" asks for them all the same.
 */
export const compositingEnv = (on) =>
  on ? { WEBKIT_DISABLE_COMPOSITING_MODE: undefined, DW_WEBVIEW_COMPOSITING: 'layers' } : { WEBKIT_DISABLE_COMPOSITING_MODE: '1', DW_WEBVIEW_COMPOSITING: 'none' };
