/** The bounds of a dragged catalog pane; a stored width outside them stays until the next drag. */
export const MIN_PANE_WIDTH = 360;
export const MAX_PANE_WIDTH = 720;

export function draggedPaneWidth(startWidth: number, startX: number, x: number): number {
  return Math.min(MAX_PANE_WIDTH, Math.max(MIN_PANE_WIDTH, startWidth + (x - startX)));
}

/**
 * The room each pane needs to show its content, at the default text size:
 * a thread needs room for its header and a post with its thumbnail, the
 * catalog for two card columns. Larger text needs proportionally more;
 * smaller text never less.
 */
export const THREAD_PANE_MIN = 420;
export const CATALOG_PANE_MIN = 320;
export const SEPARATOR_WIDTH = 8;
/** The sidebar's widths in rem: expanded and as an icon rail. */
export const SIDEBAR_EXPANDED_REM = 15;
export const SIDEBAR_RAIL_REM = 4;

/**
 * How a board is laid out:
 * - "catalog": no thread is open; the catalog takes the whole width.
 * - "split": the catalog and the thread side by side.
 * - "thread": both do not fit; the thread takes the catalog's place (the
 *   catalog stays mounted out of sight and keeps its scroll).
 */
export type PaneMode = 'catalog' | 'split' | 'thread';

export interface PaneLayoutInput {
  /** The window's inner width in CSS px. */
  windowWidth: number;
  /** The root font size in CSS px (16 at the default text size). */
  rem: number;
  threadOpen: boolean;
  /** The user's own choice of a collapsed sidebar. */
  sidebarCollapsed: boolean;
  /** The user opened the sidebar again while it was giving way. */
  sidebarHeldOpen: boolean;
  /** The stored catalog pane width. */
  storedWidth: number;
}

export interface PaneLayout {
  mode: PaneMode;
  /** The sidebar folds to its rail to leave the panes their room (the stored choice is untouched). */
  sidebarGivesWay: boolean;
  /** The catalog pane's width in "split" mode: the stored width, clamped to the room there is. */
  catalogWidth: number;
  /** The widest the catalog pane may be beside the thread. */
  catalogMaxWidth: number;
}

/**
 * The sidebar gives way first; when the catalog and the thread still do not
 * both fit at their minimum, the thread replaces the catalog.
 */
export function paneLayout(input: PaneLayoutInput): PaneLayout {
  const scale = Math.max(1, input.rem / 16);
  const threadMin = THREAD_PANE_MIN * scale;
  const catalogMin = CATALOG_PANE_MIN * scale;
  const need = threadMin + SEPARATOR_WIDTH + catalogMin;
  const expanded = SIDEBAR_EXPANDED_REM * input.rem;
  const rail = SIDEBAR_RAIL_REM * input.rem;
  const roomBeside = (sidebar: number) => Math.floor(input.windowWidth - sidebar);
  const fit = (room: number): PaneLayout => {
    const max = Math.floor(room - SEPARATOR_WIDTH - threadMin);
    return {
      mode: room >= need ? 'split' : 'thread',
      sidebarGivesWay: false,
      catalogWidth: Math.max(Math.ceil(catalogMin), Math.min(input.storedWidth, max)),
      catalogMaxWidth: max,
    };
  };
  const asChosen = fit(roomBeside(input.sidebarCollapsed ? rail : expanded));
  if (!input.threadOpen) return { ...asChosen, mode: 'catalog' };
  if (asChosen.mode === 'split' || input.sidebarCollapsed) return asChosen;
  // The expanded sidebar leaves too little room: it folds, unless the user holds it open.
  return { ...fit(roomBeside(input.sidebarHeldOpen ? expanded : rail)), sidebarGivesWay: true };
}
