// The video feed's data: the opening posts with a video file from a tab's
// boards, shuffled and cut to 200. Catalogs are fetched anew for every
// build; one that fails only contributes nothing, but when every one fails
// the build fails (offline is not "no videos").
import { apiConfig, videoBoards, fetchCatalogThreads } from '../../data/api';
import type { Board, Post } from '../../data/api';
import { isNsfwBoard, normalizeBoardId } from '../../data/filters';

export const MAX_FEED_ITEMS = 200;

/** Extensions that make a slide, compared as written. */
const VIDEO_EXTS: ReadonlySet<string> = new Set(['.webm', '.mp4', '.mov']);

export type VideoFeedTab = 'foryou' | 'favorites';

export interface VideoFeedItem {
  /** "<board>-<no>", the board as the list names it. */
  id: string;
  post: Post;
  boardId: string;
  threadNo: number;
  videoUrl: string;
  thumbnailUrl: string;
  isWebM: boolean;
  width?: number;
  height?: number;
}

export function videoFeedBoards(tab: VideoFeedTab, favoriteBoards: readonly string[]): readonly string[] {
  return tab === 'foryou' ? videoBoards : favoriteBoards;
}

export function isVideoPost(post: Post): boolean {
  return typeof post.ext === 'string' && VIDEO_EXTS.has(post.ext) && post.tim !== undefined && post.tim !== null && post.tim !== 0 && String(post.tim) !== '0';
}

export function isNsfwFeedBoard(boardId: string, boardsById: ReadonlyMap<string, Board>): boolean {
  return isNsfwBoard(boardId, boardsById.get(normalizeBoardId(boardId)));
}

/** Fisher-Yates, in place; `random` gives numbers in [0, 1). */
export function shuffleInPlace<T>(list: T[], random: () => number = Math.random): T[] {
  for (let i = list.length - 1; i >= 1; i--) {
    const j = Math.floor(random() * (i + 1));
    [list[i], list[j]] = [list[j], list[i]];
  }
  return list;
}

function feedItem(boardId: string, post: Post): VideoFeedItem {
  return {
    id: `${boardId}-${post.no}`,
    post,
    boardId,
    threadNo: post.no,
    videoUrl: apiConfig.fullMediaUrl(boardId, post.tim!, post.ext!, post.archive_file_url),
    thumbnailUrl: apiConfig.thumbnailUrl(boardId, post.tim!, post.archive_thumb_url),
    isWebM: post.ext === '.webm',
    width: post.w,
    height: post.h,
  };
}

export async function loadVideoFeed(
  boards: readonly string[],
  showNsfw: boolean,
  source: string,
  boardsById: ReadonlyMap<string, Board>,
  random: () => number = Math.random,
): Promise<VideoFeedItem[]> {
  // A board named twice (or in two spellings) is fetched and shown once.
  const seenBoards = new Set<string>();
  const kept: string[] = [];
  for (const id of boards) {
    if (typeof id !== 'string') continue;
    const key = normalizeBoardId(id);
    if (key === '' || seenBoards.has(key)) continue;
    if (!showNsfw && isNsfwFeedBoard(id, boardsById)) continue;
    seenBoards.add(key);
    kept.push(id);
  }
  if (kept.length === 0) return [];
  const results = await Promise.allSettled(kept.map((id) => fetchCatalogThreads(id, showNsfw, source, 'background')));
  if (results.every((r) => r.status === 'rejected')) {
    const reason = (results[0] as PromiseRejectedResult).reason;
    throw reason instanceof Error ? reason : new Error(String(reason));
  }
  const items: VideoFeedItem[] = [];
  const seen = new Set<string>();
  results.forEach((result, k) => {
    if (result.status !== 'fulfilled') return;
    for (const post of result.value) {
      if (!post || !isVideoPost(post)) continue;
      const item = feedItem(kept[k], post);
      // A catalog that lists a thread twice gives one slide (slides are keyed by id).
      if (seen.has(item.id)) continue;
      seen.add(item.id);
      items.push(item);
    }
  });
  return shuffleInPlace(items, random).slice(0, MAX_FEED_ITEMS);
}

/** The slide nearest the top: the scroll offset in slide heights, halves up. */
export function slideIndexAt(scrollTop: number, height: number): number {
  if (!(height > 0)) return 0;
  return Math.max(0, Math.floor(scrollTop / height + 0.5));
}

/** "m:ss": whole minutes (never split into hours) and two-digit seconds. */
export function formatClock(seconds: number): string {
  const total = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, '0')}`;
}
