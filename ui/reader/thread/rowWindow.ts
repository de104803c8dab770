// Which rows of the virtualised Posts view are mounted. A scrolled frame only
// mounts what the view needs at once (its rows and a few beyond each end);
// the rows further ahead are mounted one at a time after a frame has painted,
// and rows far behind are dropped the same way, so a frame of steady
// scrolling seldom renders or lays out a new card itself.

/** A run of row indices, both ends included. */
export interface RowSpan {
  start: number;
  end: number;
}

export interface RowWindowLimits {
  /** Rows beyond each end of the view mounted in the frame that needs them. */
  near: number;
  /** Rows beyond each end of the view mounted ahead, between frames. */
  ahead: number;
  /** Rows beyond each end of the view kept mounted at most; further ones are dropped in the frame. */
  kept: number;
}

export const ROW_WINDOW: RowWindowLimits = { near: 2, ahead: 8, kept: 16 };

const clampSpan = (start: number, end: number, count: number): RowSpan | null => {
  const s = Math.max(0, start);
  const e = Math.min(count - 1, end);
  return s <= e ? { start: s, end: e } : null;
};

/**
 * The rows to mount for the view's rows `view`: those already mounted that
 * are within `kept` of it, joined with the ones it needs now (`near` beyond
 * each end). Mounted rows that no longer touch the needed ones are let go:
 * after a jump, the rows around the old place are not kept.
 */
export function mountedRows(held: RowSpan | null, view: RowSpan, count: number, limits: RowWindowLimits = ROW_WINDOW): RowSpan | null {
  const need = clampSpan(view.start - limits.near, view.end + limits.near, count);
  if (!need) return null;
  const keep = held ? clampSpan(Math.max(held.start, view.start - limits.kept), Math.min(held.end, view.end + limits.kept), count) : null;
  if (!keep || keep.end < need.start - 1 || keep.start > need.end + 1) return need;
  return { start: Math.min(keep.start, need.start), end: Math.max(keep.end, need.end) };
}

/**
 * One step of the work between frames: the mounted rows with one more row
 * ahead (the side short of `ahead` first in the direction of `towardEnd`),
 * or, with nothing to add, with the rows beyond `ahead` dropped. Null when
 * the mounted rows are already the view's rows and `ahead` beyond each end.
 */
export function nextMountedRows(
  held: RowSpan,
  view: RowSpan,
  count: number,
  towardEnd: boolean,
  limits: RowWindowLimits = ROW_WINDOW,
): RowSpan | null {
  const target = clampSpan(view.start - limits.ahead, view.end + limits.ahead, count);
  if (!target) return null;
  const grows = [
    held.end < target.end ? { start: held.start, end: held.end + 1 } : null,
    held.start > target.start ? { start: held.start - 1, end: held.end } : null,
  ];
  const grown = towardEnd ? (grows[0] ?? grows[1]) : (grows[1] ?? grows[0]);
  if (grown) return grown;
  if (held.start < target.start || held.end > target.end) {
    return { start: Math.max(held.start, target.start), end: Math.min(held.end, target.end) };
  }
  return null;
}

/** The indices of a span, in order. */
export function spanIndices(span: RowSpan | null): number[] {
  if (!span) return [];
  const out = new Array<number>(span.end - span.start + 1);
  for (let i = 0; i < out.length; i++) out[i] = span.start + i;
  return out;
}
