// What the memory benches share: the proportional set size (PSS) of every
// process of one host (its UI process, web and network processes, and any
// helper WebKit starts for it; never the automation driver), found by the
// HOME it runs with and read from /proc/<pid>/smaps_rollup, sampled a few
// times once the host has settled; and the summary of alternating rounds.
//
// PSS splits a shared page between the processes that map it, so the
// file-backed part (WebKit's libraries, fonts) shrinks while other WebKit
// processes run on the machine and grows when they end. The summary prints
// the part that is not file-backed (anonymous and shared memory: the host's
// own) beside the total.
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

/** Whether our host finds a GPU render node it may open, and so paints with compositing layers (src/app/compositing.cpp). */
function gpuRenderNode() {
  try {
    return readdirSync('/dev/dri')
      .filter((name) => name.startsWith('renderD'))
      .some((name) => {
        try {
          accessSync(join('/dev/dri', name), constants.R_OK | constants.W_OK);
          return true;
        } catch {
          return false;
        }
      });
  } catch {
    return false;
  }
}

/**
 * The environment that gives the bare host (bench/startup/baseline_host.c)
 * the web-view settings our host chooses (src/platform/gtk/gtk_host.cpp,
 * src/app/compositing.cpp): its cache model and its hardware-acceleration
 * policy. WebKit's defaults differ from ours, and the policy alone moves a
 * bare web process by about 70 MiB, so both sides run alike; keep these in
 * step with the host. To measure a build that chose otherwise, set the same
 * variables in the bench's environment.
 */
export const BARE_LIKE_OURS = {
  DW_BASELINE_CACHE_MODEL: process.env.DW_BASELINE_CACHE_MODEL || 'document-browser',
  DW_BASELINE_COMPOSITING:
    process.env.DW_BASELINE_COMPOSITING || ({ layers: 'always', none: 'never' }[process.env.DW_WEBVIEW_COMPOSITING] ?? (gpuRenderNode() ? 'always' : 'never')),
};

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function loadavg() {
  return readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
}

const KINDS = ['ui', 'web', 'network', 'other'];

function kindOf(comm, uiName) {
  if (comm === uiName.slice(0, 15)) return 'ui';
  if (comm.startsWith('WebKitWebProc')) return 'web';
  if (comm.startsWith('WebKitNetwork')) return 'network';
  // The automation driver belongs to the harness, not to the host.
  return comm.startsWith('WebKitWebDriv') ? null : 'other';
}

function field(text, name) {
  const m = new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text);
  return m ? Number(m[1]) : 0;
}

/**
 * The processes running with HOME=`home`, by kind ("ui": the process named
 * `uiName`, "web", "network", "other"), each { pss, file, anon, shmem, n }:
 * PSS and its file-backed, anonymous and shared-memory parts in KiB summed
 * over the `n` processes of that kind.
 */
export function readPss(home, uiName) {
  const out = Object.fromEntries(KINDS.map((k) => [k, { pss: 0, file: 0, anon: 0, shmem: 0, n: 0 }]));
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) continue;
      const kind = kindOf(readFileSync(`/proc/${pid}/comm`, 'utf8').trim(), uiName);
      if (!kind) continue;
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      out[kind].pss += field(rollup, 'Pss');
      out[kind].file += field(rollup, 'Pss_File');
      out[kind].anon += field(rollup, 'Pss_Anon');
      out[kind].shmem += field(rollup, 'Pss_Shmem');
      out[kind].n += 1;
    } catch {}
  }
  return out;
}

export const totalPss = (s) => KINDS.reduce((n, k) => n + s[k].pss, 0);
const ownPss = (s) => KINDS.reduce((n, k) => n + s[k].pss - s[k].file, 0);

/** Samples `count` times `gapMs` apart and keeps the sample with the median total. */
export async function samplePss(home, uiName, { count = 3, gapMs = 700 } = {}) {
  const samples = [];
  for (let i = 0; i < count; i++) {
    if (i) await sleep(gapMs);
    samples.push(readPss(home, uiName));
  }
  samples.sort((a, b) => totalPss(a) - totalPss(b));
  const s = samples[Math.floor(samples.length / 2)];
  if (!s.ui.n || !s.web.n) throw new Error(`no UI or web process of ${uiName} found (ui ${s.ui.n}, web ${s.web.n})`);
  return s;
}

export function median(xs) {
  const v = [...xs].sort((a, b) => a - b);
  const m = Math.floor(v.length / 2);
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

const mib = (k) => (k / 1024).toFixed(1);
const spread = (xs, f = mib) => `${f(median(xs))} (${f(Math.min(...xs))}–${f(Math.max(...xs))})`;

/**
 * Prints both sides over the rounds, per process kind, and the ratio of each
 * round's totals: median (min–max). `ours` and `base` hold one samplePss
 * result per round, in round order; `names` are the two sides' names as
 * printed. Returns the median ratio of the totals.
 */
export function report(label, ours, base, goal, names = ['ours', 'bare']) {
  console.log(`${label}; ${ours.length} alternating rounds; MiB, median (min–max); load ${loadavg()}`);
  for (const [name, side] of [
    [names[0], ours],
    [names[1], base],
  ]) {
    const parts = KINDS.filter((k) => side.some((s) => s[k].n)).map((k) => `${k} ${spread(side.map((s) => s[k].pss))}`);
    console.log(`  ${name}: total ${spread(side.map(totalPss))}; ${parts.join(', ')}; not file-backed ${spread(side.map(ownPss))}`);
  }
  // Where the difference sits: each process kind's anonymous, shared-memory
  // and file-backed parts, medians of ours minus the bare host's.
  const part = (side, k, f) => median(side.map((s) => s[k][f]));
  const gaps = KINDS.filter((k) => ours.some((s) => s[k].n) || base.some((s) => s[k].n)).map(
    (k) => `${k} anon ${mib(part(ours, k, 'anon') - part(base, k, 'anon'))}, shmem ${mib(part(ours, k, 'shmem') - part(base, k, 'shmem'))}, file ${mib(part(ours, k, 'file') - part(base, k, 'file'))}`,
  );
  console.log(`  ${names[0]} − ${names[1]} by process and mapping kind (medians, MiB): ${gaps.join('; ')}`);
  const ratios = ours.map((o, i) => totalPss(o) / totalPss(base[i]));
  const ownRatios = ours.map((o, i) => ownPss(o) / ownPss(base[i]));
  const r = (x) => x.toFixed(3);
  console.log(`  ratio ${names[0]}/${names[1]}: total PSS ${spread(ratios, r)}${goal == null ? '' : ` (goal <= ${goal})`}; not file-backed ${spread(ownRatios, r)}`);
  return median(ratios);
}

/**
 * Starts `command` in a fresh home under `work` (its own HOME and XDG
 * folders, with `env` added), waits `settleMs`, samples its processes' PSS
 * (the UI process found by `uiName`), then ends it with its whole group.
 */
export async function sampleRun(work, label, command, args, { settleMs, uiName, env = {} }) {
  const home = mkdtempSync(join(work, `${label}-`));
  const child = spawn(command, args, {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'), XDG_CONFIG_HOME: join(home, 'config'), ...env },
    stdio: 'ignore',
    detached: true,
  });
  try {
    await sleep(settleMs);
    if (child.exitCode !== null) throw new Error(`${label} exited early (${child.exitCode})`);
    return await samplePss(home, uiName);
  } finally {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {}
    await sleep(500);
  }
}
