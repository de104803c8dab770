// The rows of the Posts view: one per listed post, with the "New posts"
// divider before the first unread post while a refresh has added posts.
import type { Post } from '../../data/api';

export type ThreadRow =
  | { kind: 'divider'; id: string }
  | { kind: 'post'; id: string; post: Post; index: number; collapsed: boolean; hidden?: boolean };

/** Longer Posts lists are virtualised. */
export const VIRTUALIZE_ABOVE_ROWS = 140;

export const ESTIMATED_ROW_HEIGHT = { divider: 28, collapsed: 58, hidden: 40, open: 206 } as const;

const NONE: ReadonlySet<number> = new Set();

export function buildThreadRows(
  displayed: readonly Post[],
  collapsed: ReadonlySet<number>,
  newPostCount: number,
  firstUnreadNo: number | null,
  /** Hidden posts that stand as a one-line placeholder. */
  placeholders: ReadonlySet<number> = NONE,
): ThreadRow[] {
  const dividerAt = newPostCount > 0 && firstUnreadNo !== null ? firstUnreadNo : null;
  const rows: ThreadRow[] = [];
  displayed.forEach((post, index) => {
    if (post.no === dividerAt) rows.push({ kind: 'divider', id: `divider-${post.no}` });
    const row: ThreadRow = { kind: 'post', id: `post-${post.no}`, post, index, collapsed: collapsed.has(post.no) };
    if (placeholders.has(post.no)) row.hidden = true;
    rows.push(row);
  });
  return rows;
}

/** Post number to the index of its row. */
export function rowIndexOf(rows: readonly ThreadRow[]): Map<number, number> {
  const index = new Map<number, number>();
  rows.forEach((r, i) => {
    if (r.kind === 'post') index.set(r.post.no, i);
  });
  return index;
}

export function isVirtualised(viewMode: string, rowCount: number): boolean {
  return viewMode === 'normal' && rowCount > VIRTUALIZE_ABOVE_ROWS;
}

export function estimateRowHeight(row: ThreadRow | undefined): number {
  if (!row) return ESTIMATED_ROW_HEIGHT.open;
  if (row.kind === 'divider') return ESTIMATED_ROW_HEIGHT.divider;
  if (row.hidden) return ESTIMATED_ROW_HEIGHT.hidden;
  return row.collapsed ? ESTIMATED_ROW_HEIGHT.collapsed : ESTIMATED_ROW_HEIGHT.open;
}
