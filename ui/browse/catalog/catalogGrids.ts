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
