// What the real-host page benchmarks share: the idle page to start from,
// in-page navigation timed to the first paint of what it shows, the
// fixture's request count once it has gone quiet, and medians.
import { appOrigin } from '../../tests/e2e/harness.mjs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function roundsFrom(fallback) {
  const i = process.argv.indexOf('--rounds');
  return Number(i >= 0 ? process.argv[i + 1] : process.env.DW_BENCH_ROUNDS) || fallback;
}

/** Runs `body` (the source of a function of the reader hook) in the page and returns its value. */
export async function inPage(session, body, ...args) {
  await session.waitFor('return !!window.__DW_TEST_READER__');
  const r = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
    Promise.resolve((${body})(window.__DW_TEST_READER__, ...Array.from(arguments).slice(0, -1)))
      .then((value) => done({ value }), (e) => done({ error: String((e && e.stack) || e) }));`,
    ...args,
  );
  if (r.error) throw new Error(r.error);
  return r.value;
}

/** Waits until the settings have loaded. */
export const settingsReady = (session) =>
  inPage(session, `(hook) => hook.settings.getState().hasHydrated || hook.settings.hydration.settled`);

/** Loads the idle page (which asks for nothing) and waits for the settings. */
export async function openIdlePage(session) {
  await session.get(`${appOrigin}/__bench/idle`);
  await session.waitFor('return !!document.querySelector("[data-testid=bench-idle]")', { timeout: 30000 });
  await settingsReady(session);
}

/**
 * Navigates inside the page (as a link would) and times it: milliseconds from
 * the navigation to the first paint with at least `min` elements matching
 * `selector`. Detection runs in animation frames; the time is taken in the
 * task after that frame, i.e. once it has painted.
 */
export async function timedNavigation(session, path, selector, min = 1, timeout = 60000) {
  const r = await session.executeAsync(
    `const [path, selector, min, timeout] = arguments;
    const done = arguments[arguments.length - 1];
    const t0 = performance.now();
    history.pushState({}, '', path);
    dispatchEvent(new PopStateEvent('popstate'));
    const tick = () => {
      const n = document.querySelectorAll(selector).length;
      if (n >= min) return setTimeout(() => done({ ms: performance.now() - t0, count: n }), 0);
      if (performance.now() - t0 > timeout) return done({ error: 'never painted: ' + selector + ' (' + n + ')' });
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);`,
    path,
    selector,
    min,
    timeout,
  );
  if (r.error) throw new Error(r.error);
  return r;
}

/** Milliseconds from now until every picture matching `selector` inside the window has loaded (null when none shows). */
export async function picturesInView(session, selector, timeout = 30000) {
  const t0 = Date.now();
  const script = `const imgs = [...document.querySelectorAll(${JSON.stringify(selector)})].filter((i) => {
      const r = i.getBoundingClientRect();
      return r.bottom > 0 && r.top < innerHeight && r.right > 0 && r.left < innerWidth && r.width > 0;
    });
    return { shown: imgs.length, loaded: imgs.filter((i) => i.complete && i.naturalWidth > 0).length };`;
  let last = { shown: 0, loaded: 0 };
  while (Date.now() - t0 < timeout) {
    last = await session.execute(script);
    if (last.shown > 0 && last.loaded === last.shown) return { ms: Date.now() - t0, ...last };
    await sleep(25);
  }
  return { ms: null, ...last };
}

/** The fixture's total request count once no request has arrived for `quietMs`. */
export async function quietRequestCount(fixture, quietMs = 1500, timeout = 30000) {
  const total = async () => Object.values((await fixture.counts()).counts).reduce((n, c) => n + c, 0);
  const t0 = Date.now();
  let last = await total();
  let since = Date.now();
  while (Date.now() - since < quietMs && Date.now() - t0 < timeout) {
    await sleep(200);
    const now = await total();
    if (now !== last) {
      last = now;
      since = Date.now();
    }
  }
  return last;
}

/** Requests of the fixture's count table whose key matches `pattern`. */
export async function countMatching(fixture, pattern) {
  return Object.entries((await fixture.counts()).counts)
    .filter(([k]) => pattern.test(k))
    .reduce((n, [, c]) => n + c, 0);
}

export function median(values) {
  const v = values.filter((x) => typeof x === 'number').sort((a, b) => a - b);
  if (v.length === 0) return null;
  const m = Math.floor(v.length / 2);
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

export const fmt = (x, digits = 0) => (x === null || x === undefined ? '-' : x.toFixed(digits));
export const ratio = (a, b) => (a === null || b === null || b === 0 ? '-' : (a / b).toFixed(2));

export { appOrigin };
