// The threads last opened, keyed "<source>:<mode>:<board>:<thread>", fresh
// for 30 s, one request per key at a time. A new answer keeps the objects of the
// posts it did not change from the entry before it, so the cache and the
// thread on screen share one copy of each post.
import { fetchThreadOf, threadRef, DEFAULT_SOURCE_ID } from '../api';
import type { Post, ThreadRef } from '../api';
import { createRunLongCache } from './runLongCache';

export const THREAD_FRESH_MS = 30_000;

/** How many threads are kept: a long thread's posts are some MiB. */
export const THREAD_CACHE_ENTRIES = 12;

export const threadCache = createRunLongCache<Post[]>(THREAD_FRESH_MS, () => Date.now(), THREAD_CACHE_ENTRIES);

export function threadKey(boardId: string, threadNo: number, showNsfw: boolean, source: string = DEFAULT_SOURCE_ID): string {
  return threadRefKey(threadRef(boardId, threadNo, showNsfw, source));
}

/** The cache's key of a thread request; the priority is no part of it, so a request fetched ahead serves the page. */
export function threadRefKey({ source, mode, board, thread }: ThreadRef): string {
  return `${source}:${mode}:${board}:${String(thread)}`;
}

function samePost(a: Post, b: Post): boolean {
  if (a === b) return true;
  let count = 0;
  for (const k in a) {
    if (!Object.is(a[k], b[k])) return false;
    count++;
  }
  for (const _ in b) count--;
  return count === 0;
}

/**
 * The new answer's posts, with the objects of the earlier posts whose content
 * did not change, so rows that compare posts by identity do not re-render
 * after a refresh that brought nothing new. The list itself is always new
 * (with no earlier posts it is the answer's own).
 */
export function keepUnchangedPosts(previous: readonly Post[], next: Post[]): Post[] {
  if (previous.length === 0) return next;
  let byNo: Map<number, Post> | null = null;
  const out = new Array<Post>(next.length);
  for (let i = 0; i < next.length; i++) {
    const p = next[i];
    // Posts mostly keep their places; a look-up by number covers the rest.
    let old: Post | undefined = previous[i];
    if (old?.no !== p.no) {
      byNo ??= new Map(previous.map((q) => [q.no, q]));
      old = byNo.get(p.no);
    }
    out[i] = old && samePost(old, p) ? old : p;
  }
  return out;
}

/** A fresh cached thread (unless forced), else the request in flight, else a new one. */
export function loadThread(
  boardId: string,
  threadNo: number,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
  force = false,
): Promise<Post[]> {
  return loadThreadOf(threadRef(boardId, threadNo, showNsfw, source), force);
}

/** loadThread for a thread request. */
export function loadThreadOf(ref: ThreadRef, force = false): Promise<Post[]> {
  const key = threadRefKey(ref);
  return threadCache.load(key, force, async () => {
    const answer = await fetchThreadOf(ref);
    return keepUnchangedPosts(threadCache.get(key)?.value ?? [], answer);
  }, ref.priority);
}
