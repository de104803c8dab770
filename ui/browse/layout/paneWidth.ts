/** The bounds of a dragged catalog pane; a stored width outside them stays until the next drag. */
export const MIN_PANE_WIDTH = 360;
export const MAX_PANE_WIDTH = 720;

export function draggedPaneWidth(startWidth: number, startX: number, x: number): number {
  return Math.min(MAX_PANE_WIDTH, Math.max(MIN_PANE_WIDTH, startWidth + (x - startX)));
}
