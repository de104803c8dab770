// What previews and cards cost: Home with every 4chan board, and /g/'s
// 150-thread catalog, each timed from the in-page navigation to the painted
// cards, then until the pictures in view have loaded, with the requests the
// fixture saw; against the same pages with previews off (text-only mode:
// letter tiles on Home, the list of post cards in the catalog). Every round
// starts a fresh app in a fresh home (nothing cached), which first opens an
// idle page, then switches previews to the round's setting there and waits
// until the frame (sidebar) is quiet; the requests counted are the page's own.
// Runs the test build of the host under Xvfb:
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/browse/home-catalog.mjs [--rounds N]
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import {
  countMatching,
  fmt,
  inPage,
  median,
  picturesInView,
  quietRequestCount,
  ratio,
  openIdlePage,
  roundsFrom,
  timedNavigation,
} from '../lib/host-page.mjs';

const ROUNDS = roundsFrom(5);

const pages = {
  home: { path: '/', cards: '[data-testid=board-card]', min: 1, pictures: '[data-testid=board-preview] img' },
  catalog: { path: '/board/g', cards: '[data-testid=catalog-body] [data-thread]', min: 150, pictures: '[data-testid=thread-card] img' },
};

async function round(fixture, page, previews) {
  // Launched in text-only mode, so that the start page loads no previews.
  const app = await launchApp({ home: homeWithSettings({ textOnlyMode: true }) });
  try {
    const { session } = app;
    await openIdlePage(session);
    await inPage(session, `(hook, on) => { hook.settings.getState().setTextOnlyMode(!on); }`, previews);
    await quietRequestCount(fixture);
    await fixture.post('reset');
    const { path, cards, min, pictures } = pages[page];
    const painted = await timedNavigation(session, path, cards, min);
    const shown = previews ? await picturesInView(session, pictures) : { ms: null };
    const requests = await quietRequestCount(fixture);
    const catalogs = await countMatching(fixture, /catalog\.json/);
    return { painted: painted.ms, cards: painted.count, pictures: shown.ms === null ? null : painted.ms + shown.ms, requests, catalogs };
  } finally {
    await app.close();
  }
}

const fixture = await startFixture();
try {
  const results = {};
  for (let i = 0; i < ROUNDS; i++) {
    for (const page of Object.keys(pages)) {
      for (const previews of [true, false]) {
        const key = `${page}:${previews ? 'on' : 'off'}`;
        (results[key] ??= []).push(await round(fixture, page, previews));
      }
    }
  }
  const pick = (key, field) => median(results[key].map((r) => r[field]));
  console.log(`medians of ${ROUNDS} rounds (a fresh app each); times in ms from the navigation`);
  for (const page of Object.keys(pages)) {
    const on = (f) => pick(`${page}:on`, f);
    const off = (f) => pick(`${page}:off`, f);
    console.log(
      `${page}: ${on('cards')} cards; painted ${fmt(on('painted'))} with previews vs ${fmt(off('painted'))} without (ratio ${ratio(on('painted'), off('painted'))}); ` +
        `pictures in view loaded at ${fmt(on('pictures'))}; requests ${on('requests')} vs ${off('requests')} ` +
        `(catalogs ${on('catalogs')} vs ${off('catalogs')}; ratio ${ratio(on('requests'), off('requests'))})`,
    );
  }
} finally {
  await fixture.stop();
}
