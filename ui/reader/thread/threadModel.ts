// The values the thread page derives from one loaded thread: computed once per
// posts list and shared by the list, the rows and the header.
import type { Board, Post } from '../../data/api';
import { isNsfwBoard } from '../../data/filters';
import type { MediaItem } from '../../data/thread';
import { mediaItemOf } from '../post/postCardModel';

export const DEFAULT_BUMP_LIMIT = 300;
/** A thread this close to its bump limit is saved locally when the user asked for it. */
export const DYING_THREAD_RATIO = 0.9;

/** The route's thread number, or null unless it reads as a non-zero base-10 integer. */
export function parseThreadNo(raw: string | undefined): number | null {
  if (raw === undefined) return null;
  const n = Number.parseInt(raw, 10);
  return Number.isFinite(n) && n !== 0 ? n : null;
}

export function boardRecord(boards: readonly Board[], boardId: string | undefined): Board | undefined {
  return boardId ? boards.find((b) => b.board === boardId) : undefined;
}

export function bumpLimitOf(board: Board | undefined): number {
  return typeof board?.bump_limit === 'number' && board.bump_limit > 0 ? board.bump_limit : DEFAULT_BUMP_LIMIT;
}

export function mediaBlurFor(boardId: string | undefined, board: Board | undefined): boolean {
  return isNsfwBoard(boardId, board);
}

export function isDying(postCount: number, bumpLimit: number): boolean {
  return postCount > 0 && postCount / bumpLimit >= DYING_THREAD_RATIO;
}

export interface ThreadMedia {
  items: MediaItem[];
  /** Post number to its position in `items`. */
  index: Map<number, number>;
}

/** Every file of the thread, in thread order, so the viewer steps through all of them from any post. */
export function buildThreadMedia(posts: readonly Post[], boardId: string): ThreadMedia {
  const items: MediaItem[] = [];
  const index = new Map<number, number>();
  for (const post of posts) {
    const item = mediaItemOf(post, boardId);
    if (!item) continue;
    index.set(post.no, items.length);
    items.push(item);
  }
  return { items, index };
}

export function buildPostIndex(posts: readonly Post[]): Map<number, Post> {
  const index = new Map<number, Post>();
  for (const p of posts) index.set(p.no, p);
  return index;
}

export function postsPerPosterId(posts: readonly Post[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const p of posts) if (p.id) counts.set(p.id, (counts.get(p.id) ?? 0) + 1);
  return counts;
}

/** The first post after the last-read marker, in thread order, or null. */
export function firstUnreadPostNo(posts: readonly Post[], marker: number | null): number | null {
  if (marker === null) return null;
  for (const p of posts) if (p.no > marker) return p.no;
  return null;
}

export function countAfter(posts: readonly Post[], marker: number): number {
  let n = 0;
  for (const p of posts) if (p.no > marker) n++;
  return n;
}

/** The new-post count after an automatic refresh: replaced by the growth, kept when the thread did not grow. */
export function nextNewPostCount(current: number, before: number, after: number, sameThread: boolean): number {
  return sameThread && after > before ? after - before : current;
}

export function newPostNoticeText(n: number): string {
  return `${n} new ${n === 1 ? 'post' : 'posts'} — click to scroll`;
}
