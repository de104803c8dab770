// Memory after work. The script engine collects when the page allocates, so
// a page that has come to rest keeps what its last work left behind (a long
// thread's parse and first renders, the catalogs behind Home's previews)
// until it next does something. Once the page has been still for a while
// after its document changed, it tells the engine, through the host's
// extension, that much of its heap is garbage now; the engine then collects
// on its own timer. Scrolling and typing only put the moment off.

/** Without a change to the document or any input for this long, the page is at rest. */
export const REST_MS = 2000;
/** Between two hints at least this long: a page that keeps changing a little is not collected over and over. */
export const MIN_GAP_MS = 10000;

const INPUTS = ['scroll', 'wheel', 'keydown', 'pointerdown'] as const;

export interface RestCollectionOptions {
  /** Asks for the collection. */
  hint: () => void;
  /** The part of the document whose changes count as work. */
  root?: Node;
  target?: Window;
  now?: () => number;
}

/** Watches for rest after work and hints then; answers the removal. */
export function installRestCollection({ hint, root = document.documentElement, target = window, now = () => performance.now() }: RestCollectionOptions): () => void {
  // The page's start is work too.
  let worked = true;
  let lastActive = now();
  let lastHint = -Infinity;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const check = () => {
    timer = undefined;
    if (!worked) return;
    const t = now();
    const wait = Math.max(lastActive + REST_MS, lastHint + MIN_GAP_MS) - t;
    if (wait > 0) {
      timer = setTimeout(check, wait);
      return;
    }
    worked = false;
    lastHint = t;
    hint();
  };
  const active = () => {
    lastActive = now();
    if (worked && timer === undefined) timer = setTimeout(check, REST_MS);
  };
  const work = () => {
    worked = true;
    active();
  };

  const observer = new MutationObserver(work);
  observer.observe(root, { childList: true, subtree: true });
  for (const type of INPUTS) target.addEventListener(type, active, { capture: true, passive: true });
  timer = setTimeout(check, REST_MS);
  return () => {
    observer.disconnect();
    for (const type of INPUTS) target.removeEventListener(type, active, { capture: true });
    clearTimeout(timer);
  };
}

/** In our own page with the host's extension: hints through it. Elsewhere nothing is watched. */
export function installPageRestCollection(): () => void {
  const api = window.__DW_BULK__;
  if (!api || typeof api.collectGarbage !== 'function') return () => {};
  return installRestCollection({
    hint: () => {
      api.collectGarbage!();
      if (__DW_TEST_HOOKS__) {
        const w = window as unknown as { __dwRestCollections?: number };
        w.__dwRestCollections = (w.__dwRestCollections ?? 0) + 1;
      }
    },
  });
}
