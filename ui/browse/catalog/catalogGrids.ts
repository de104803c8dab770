import { useLayoutEffect, useState } from 'react';

// Column counts follow the width of the pane the catalog is drawn in, not the
// window's: beside an open thread the pane is narrow whatever the window is.
const STEPS: readonly [minWidth: number, columns: number][] = [
  [1280, 6],
  [1024, 5],
  [768, 4],
  [640, 3],
];

export function columnsForWidth(width: number): number {
  return STEPS.find(([min]) => width >= min)?.[1] ?? 2;
}

/** The column count for the pane's measured width; the window's when there is no pane. */
export function usePaneColumns(pane: HTMLElement | null): number {
  const [width, setWidth] = useState(() => (pane ? pane.getBoundingClientRect().width : window.innerWidth));
  useLayoutEffect(() => {
    if (!pane) {
      const measure = () => setWidth(window.innerWidth);
      measure();
      window.addEventListener('resize', measure);
      return () => window.removeEventListener('resize', measure);
    }
    const measure = () => setWidth(pane.getBoundingClientRect().width);
    measure();
    if (typeof ResizeObserver !== 'function') {
      window.addEventListener('resize', measure);
      return () => window.removeEventListener('resize', measure);
    }
    const observer = new ResizeObserver(measure);
    observer.observe(pane);
    return () => observer.disconnect();
  }, [pane]);
  return columnsForWidth(width);
}

export const catalogGridClass = 'grid gap-3';
export const galleryColumnsClass = 'gap-2';
export const gridColumnsStyle = (columns: number) => ({ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` });
export const galleryColumnsStyle = (columns: number) => ({ columnCount: columns });

/** A gallery card's height as a share of its width: the thumbnail's shape (4:3 without one) and the gap below it. */
export function galleryCardHeight(tnW: number | undefined, tnH: number | undefined): number {
  return (tnW && tnH ? tnH / tnW : 0.75) + 0.04;
}

/**
 * The gallery's flowing columns: the cards in their order, cut into at most
 * `columns` runs (each card under the previous one in its column, the first
 * run in the first column) as balanced multi-column text flows: the lowest
 * column height that holds them all, each column filled up to it in turn.
 */
export function galleryColumns<T>(items: readonly T[], columns: number, heightOf: (item: T) => number): T[][] {
  const count = Math.max(1, columns);
  const heights = items.map(heightOf);
  const fill = (cap: number): T[][] => {
    const out: T[][] = [[]];
    let used = 0;
    items.forEach((item, i) => {
      if (used > 0 && used + heights[i] > cap + 1e-9) {
        out.push([]);
        used = 0;
      }
      out[out.length - 1].push(item);
      used += heights[i];
    });
    return out;
  };
  let low = Math.max(0, ...heights);
  let high = heights.reduce((a, b) => a + b, 0);
  for (let i = 0; i < 40 && high - low > 1e-6; i++) {
    const mid = (low + high) / 2;
    if (fill(mid).length <= count) high = mid;
    else low = mid;
  }
  const out = items.length === 0 ? [] : fill(high);
  while (out.length < count) out.push([]);
  return out;
}

/** The cards of columns top row first (every column's first card, then every second one, ...). */
export function rowsFirst<T>(columns: readonly (readonly T[])[]): T[] {
  const out: T[] = [];
  const depth = Math.max(0, ...columns.map((c) => c.length));
  for (let row = 0; row < depth; row++) for (const c of columns) if (row < c.length) out.push(c[row]);
  return out;
}
