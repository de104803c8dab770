// What opening threads one after another leaves behind: total PSS of our host
// (UI, web and network processes; not the automation driver) on a board's
// catalog, then after opening 20 of its threads one after another by in-page
// navigation, each until its posts are painted, and going back to the
// catalog. Alternating rounds of the builds given, to compare them:
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/memory/pss-threads-opened.mjs [--rounds N] [host binary ...]
// Without binaries, the test build's host (DW_TEST_BUILD, default build/test);
// DW_BENCH_SETTLE_MS, the rest on the catalog before each sample (4 s).
import { join, resolve } from 'node:path';
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { timedNavigation } from '../lib/host-page.mjs';
import { loadavg, median, samplePss, sleep, totalPss } from './pss-lib.mjs';

const repo = resolve(import.meta.dirname, '..', '..');
const args = process.argv.slice(2);
const roundsAt = args.indexOf('--rounds');
const rounds = roundsAt >= 0 ? Number(args[roundsAt + 1]) : 3;
const binaries = args.filter((a, i) => a !== '--rounds' && i !== roundsAt + 1);
if (!binaries.length) binaries.push(join(resolve(repo, process.env.DW_TEST_BUILD || 'build/test'), 'driftwell'));
const BOARD = 'g';
const THREADS = 20;
// How long each side rests on the catalog before it is sampled.
const SETTLE_MS = Number(process.env.DW_BENCH_SETTLE_MS || 4000);
const ENV = { NO_AT_BRIDGE: '1', GTK_A11Y: 'none', WEBKIT_DISABLE_COMPOSITING_MODE: undefined, LIBGL_ALWAYS_SOFTWARE: undefined };

async function run(binary) {
  const app = await launchApp({ home: homeWithSettings({ useTriPaneLayout: false }), binary, env: ENV });
  try {
    const { session } = app;
    const name = binary.split('/').pop();
    await timedNavigation(session, `/board/${BOARD}`, 'a[href*="/thread/"]');
    await sleep(SETTLE_MS);
    const before = await samplePss(app.home, name);
    const links = await session.execute(`return [...new Set([...document.querySelectorAll('a[href*="/thread/"]')].map((a) => a.getAttribute('href')))]`);
    // The 3,000-post thread is left out: the threads a reader opens are the board's usual ones.
    const paths = links.filter((l) => !l.endsWith('/100010000')).slice(0, THREADS);
    for (const path of paths) {
      await timedNavigation(session, path, '[data-testid=thread-rows] [data-post-no]');
      await sleep(500);
    }
    await timedNavigation(session, `/board/${BOARD}`, 'a[href*="/thread/"]');
    await sleep(SETTLE_MS);
    const after = await samplePss(app.home, name);
    return { before: totalPss(before), after: totalPss(after), web: after.web.pss - before.web.pss, opened: paths.length };
  } finally {
    await app.close();
  }
}

const fixture = await startFixture();
try {
  const results = binaries.map(() => []);
  for (let round = 0; round < rounds; round++) {
    const order = binaries.map((_, i) => i);
    if (round % 2) order.reverse();
    for (const i of order) results[i].push(await run(binaries[i]));
  }
  const mib = (k) => (k / 1024).toFixed(1);
  console.log(`PSS on /${BOARD}/'s catalog before and after opening ${THREADS} threads one after another; ${rounds} alternating rounds; MiB, median (min–max); load ${loadavg()}`);
  binaries.forEach((b, i) => {
    const r = results[i];
    const grew = r.map((x) => x.after - x.before);
    console.log(`  ${b}: before ${mib(median(r.map((x) => x.before)))}, after ${mib(median(r.map((x) => x.after)))}; grew ${mib(median(grew))} (${mib(Math.min(...grew))}–${mib(Math.max(...grew))}), of it the web process ${mib(median(r.map((x) => x.web)))}`);
  });
} finally {
  await fixture.stop();
}
