// Threads for the run, keyed "<source>:<mode>:<board>:<thread>", fresh for
// 30 s, one request per key at a time.
import { proxyMode, threadNumberText } from './apiUrls';
import { fetchThreadPosts } from './imageboardApi';
import { DEFAULT_SOURCE_ID } from './imageboardSources';
import type { Post } from './imageboardTypes';
import { createRunLongCache } from './runLongCache';

export const THREAD_FRESH_MS = 30_000;

export const threadCache = createRunLongCache<Post[]>(THREAD_FRESH_MS, () => Date.now());

export function threadKey(boardId: string, threadNo: number, showNsfw: boolean, source: string = DEFAULT_SOURCE_ID): string {
  return `${source}:${proxyMode(showNsfw)}:${boardId}:${String(threadNo)}`;
}

/** A fresh cached thread (unless forced), else the request in flight, else a new one. */
export function loadThread(
  boardId: string,
  threadNo: number,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
  force = false,
): Promise<Post[]> {
  return threadCache.load(threadKey(boardId, threadNo, showNsfw, source), force, () =>
    fetchThreadPosts(boardId, threadNumberText(threadNo), showNsfw, source),
  );
}
