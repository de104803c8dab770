// What the catalog benches share: the catalog page and its plain baseline
// ("/__bench/plain-catalog/<board>/<mode>", the same cards drawn as plain
// links with their thumbnail and texts), how each is found on screen, and
// in-page navigation timed until the window is filled with cards.
import { inPage } from '../lib/host-page.mjs';

export const BOARD = 'g';
export const MODES = ['catalog', 'gallery', 'large', 'list', 'compact'];
const MODE_LABELS = { catalog: 'Grid', gallery: 'Gallery', large: 'Large', list: 'List', compact: 'Compact' };

export const variants = {
  ours: {
    path: () => `/board/${BOARD}`,
    scroller: '[data-testid=catalog-pane]',
    cards: '[data-testid=catalog-body] [data-thread]',
    input: '[data-testid=catalog-header] input[type=text]',
    shown: '[data-testid=catalog-body]',
  },
  plain: {
    path: (mode) => `/__bench/plain-catalog/${BOARD}/${mode}`,
    scroller: '[data-testid=plain-catalog-scroll]',
    cards: '[data-testid=plain-catalog] [data-thread]',
    input: '[data-testid=plain-catalog-input]',
    shown: '[data-testid=plain-catalog]',
  },
};

/** The settings of a catalog bench's app: one pane, the mode given as the board default. */
export const catalogSettings = (mode = 'catalog') => ({ useTriPaneLayout: false, defaultBoardViewMode: mode });

/** Sets the board default view mode (the catalog takes it on every open). */
export const setDefaultMode = (session, mode) =>
  inPage(session, `(hook, mode) => { hook.settings.getState().setDefaultBoardViewMode(mode); }`, mode);

/** Forgets the cached catalogs (the next open asks the fixture again); needs the plain page's module loaded once. */
export const clearCatalogCache = (session) => session.execute('window.__DW_TEST_BROWSE__.clearCatalogCache(); return true');

export const modeLabel = (mode) => MODE_LABELS[mode];

/**
 * Navigates inside the page (as a link does) and times it: milliseconds from
 * the navigation to the first painted frame in which the cards fill the
 * scroller (a card reaches below its bottom edge) or every card is there
 * (`all`). Detection runs in animation frames; the time is taken in the task
 * after that frame, once it has painted.
 */
export async function timedFill(session, v, mode, all = 150, timeout = 60000) {
  const r = await session.executeAsync(
    `const [path, scrollerSel, cardsSel, all, timeout] = arguments;
    const done = arguments[arguments.length - 1];
    const t0 = performance.now();
    history.pushState({}, '', path);
    dispatchEvent(new PopStateEvent('popstate'));
    const filled = () => {
      const scroller = document.querySelector(scrollerSel);
      const cards = document.querySelectorAll(cardsSel);
      if (!scroller || cards.length === 0) return false;
      if (cards.length >= all) return true;
      const bottom = scroller.getBoundingClientRect().bottom;
      return cards[cards.length - 1].getBoundingClientRect().top >= bottom || [...cards].some((c) => c.getBoundingClientRect().top >= bottom);
    };
    const tick = () => {
      if (filled()) return setTimeout(() => done({ ms: performance.now() - t0, count: document.querySelectorAll(cardsSel).length }), 0);
      if (performance.now() - t0 > timeout) return done({ error: 'never filled: ' + cardsSel });
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);`,
    v.path(mode),
    v.scroller,
    v.cards,
    all,
    timeout,
  );
  if (r.error) throw new Error(r.error);
  return r;
}

/** min / median / max of a list of numbers. */
export function minMedMax(values, digits = 2) {
  const v = values.filter((x) => typeof x === 'number' && Number.isFinite(x)).sort((a, b) => a - b);
  if (v.length === 0) return '-';
  const m = Math.floor(v.length / 2);
  const med = v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
  return `${med.toFixed(digits)} (min ${v[0].toFixed(digits)}, max ${v[v.length - 1].toFixed(digits)})`;
}

export const loadavg = async () => (await import('node:fs')).readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
