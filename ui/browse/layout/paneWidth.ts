/** The bounds of a dragged catalog pane; a stored width outside them stays until the next drag. */
export const MIN_PANE_WIDTH = 360;
export const MAX_PANE_WIDTH = 720;

export function draggedPaneWidth(startWidth: number, startX: number, x: number): number {
  return Math.min(MAX_PANE_WIDTH, Math.max(MIN_PANE_WIDTH, startWidth + (x - startX)));
}

/**
 * However wide the stored pane, the thread beside it keeps room to be read:
 * the catalog pane gives way down to a floor of its own, so in an 800x600
 * window a thread is not squeezed into a strip. The stored width stays as
 * it is and comes back when the window grows.
 */
export const THREAD_PANE_ROOM = 360;
export const CATALOG_PANE_FLOOR = 240;
const SEPARATOR_WIDTH = 8;
export const catalogPaneMaxWidth = `max(${CATALOG_PANE_FLOOR}px, calc(100% - ${THREAD_PANE_ROOM + SEPARATOR_WIDTH}px))`;
