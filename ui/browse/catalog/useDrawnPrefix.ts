import { useEffect, useLayoutEffect, useRef, useState } from 'react';

/**
 * How many leading items a new list may draw at once: every item that was on
 * screen in the last commit, plus at most `budget` items that were not. Items
 * are drawn as a prefix, so the first item that would go over the budget ends it.
 */
export function drawnPrefixLength<T>(items: readonly T[], keyOf: (item: T) => number, wasDrawn: ReadonlySet<number>, budget: number): number {
  let left = budget;
  let n = 0;
  for (; n < items.length; n++) {
    if (wasDrawn.has(keyOf(items[n]))) continue;
    if (left === 0) break;
    left -= 1;
  }
  return n;
}

/** After the frame now being made has painted. */
function afterPaint(run: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(run, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
  };
}

/**
 * The number of leading items of `items` to draw. A new list draws the items
 * already on screen and up to `first` new ones in its first commit (enough to
 * fill the pane), then `step` more after each painted frame until all are
 * drawn: the first screen of cards paints without waiting for the cards below
 * it, and a keystroke that brings many cards back does not build them all in
 * one frame. A narrower list (a longer search) draws at once. A new `kind`
 * (another view mode) draws as a new list.
 */
export function useDrawnPrefix<T>(items: readonly T[], keyOf: (item: T) => number, first: number, step: number, kind = ''): number {
  const drawn = useRef<ReadonlySet<number>>(new Set());
  const [state, setState] = useState(() => ({ items, kind, count: Math.min(items.length, first) }));
  let count = state.count;
  if (state.items !== items || state.kind !== kind) {
    // Items of another kind (a mode's cards in place of another's) are all new.
    count = drawnPrefixLength(items, keyOf, state.kind === kind ? drawn.current : new Set(), first);
    setState({ items, kind, count });
  }
  const shown = Math.min(count, items.length);

  useLayoutEffect(() => {
    const keys = new Set<number>();
    for (let i = 0; i < shown; i++) keys.add(keyOf(items[i]));
    drawn.current = keys;
  });

  useEffect(() => {
    if (shown >= items.length) return;
    return afterPaint(() => setState((s) => (s.items === items ? { ...s, count: s.count + step } : s)));
  }, [items, shown, step]);

  return shown;
}
