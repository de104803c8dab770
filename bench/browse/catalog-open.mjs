// Opening /g/'s catalog (150 threads, Grid mode, one pane, 1400x900):
// milliseconds from the in-page navigation to the first painted frame with
// the pane filled with cards, against the test build's plain page of the same
// 150 cards (a link with the thumbnail and texts each, loaded the same way),
// alternating rounds. Cold: the cached catalogs forgotten before each open
// (request, parse and render); warm: from the cache (render only).
// Goal: cold ours ÷ plain at most 1.3, and within 250 ms at low load.
// Runs the test build of the host under Xvfb:
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/browse/catalog-open.mjs [--rounds N]
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { openIdlePage, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';
import { catalogSettings, clearCatalogCache, loadavg, minMedMax, timedFill, variants } from './catalog-lib.mjs';

const ROUNDS = roundsFrom(9);

async function open(session, name, cold) {
  await timedNavigation(session, '/__bench/idle', '[data-testid=bench-idle]');
  if (cold) await clearCatalogCache(session);
  await sleep(400);
  return (await timedFill(session, variants[name], 'catalog')).ms;
}

const fixture = await startFixture();
const app = await launchApp({ home: homeWithSettings(catalogSettings('catalog')) });
try {
  const { session } = app;
  await session.setWindowRect({ width: 1400, height: 900 }).catch(() => {});
  await openIdlePage(session);
  // Once each untimed: the code chunks, the bench hook and the fixture's catalog are ready.
  await timedFill(session, variants.plain, 'catalog');
  await open(session, 'ours', true);
  await open(session, 'plain', true);
  console.log(`/g/ catalog, 150 threads, Grid, one pane; ${ROUNDS} alternating rounds; load ${await loadavg()}`);
  for (const cold of [true, false]) {
    const ms = { ours: [], plain: [] };
    const ratios = [];
    for (let i = 0; i < ROUNDS; i++) {
      const order = i % 2 ? ['plain', 'ours'] : ['ours', 'plain'];
      const got = {};
      for (const name of order) got[name] = await open(session, name, cold);
      ms.ours.push(got.ours);
      ms.plain.push(got.plain);
      ratios.push(got.ours / got.plain);
    }
    console.log(`${cold ? 'cold' : 'warm'}: ours ${minMedMax(ms.ours, 0)} ms; plain ${minMedMax(ms.plain, 0)} ms`);
    console.log(`  ratio ours ÷ plain per round: ${minMedMax(ratios)}${cold ? ' (goal: at most 1.3, and ours within 250 ms at low load)' : ''}`);
  }
  console.log(`load at the end ${await loadavg()}`);
} finally {
  await app.close();
  await fixture.stop();
}
