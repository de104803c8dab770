// The bookmarked posts, newest first, and the set of their keys
// "<board>/<post number>" for quick look-ups. Only the list is persisted,
// under "driftwell-bookmarks-v1"; the set is rebuilt from it on load.
import { createPersistedStore } from '../../core/persist/persistedStore';
import { persistKeys } from '../../core/persist/persistKeys';
import { apiConfig, postHasFile } from '../api';
import { createHydrationGate } from '../../core/persist/hydrationGate';
import type { Post } from '../api';
import { BOOKMARK_SNIPPET_LENGTH, commentSnippet } from '../thread';

export interface Bookmark {
  id: string;
  boardId: string;
  threadNo: number;
  postNo: number;
  timestamp: number;
  thumbnailUrl?: string;
  postSnippet: string;
}

interface PersistedBookmarks {
  bookmarks: Bookmark[];
}

export interface BookmarksState extends PersistedBookmarks {
  bookmarkIds: Set<string>;
  isBookmarked(postNo: number, boardId: string): boolean;
  addBookmark(bookmark: Bookmark): void;
  /**
   * Adds each bookmark not yet held, in order, each at the head of the list
   * (so they end up in reverse order, before the ones held): one change.
   * Answers how many were added.
   */
  addBookmarks(list: Bookmark[]): number;
  removeBookmark(postNo: number, boardId: string): void;
  toggleBookmark(bookmark: Bookmark): void;
  replaceBookmarks(list: Bookmark[]): void;
}

export const bookmarkKey = (boardId: string, postNo: number) => `${boardId}/${postNo}`;

const keysOf = (list: Bookmark[]) => new Set(list.map((b) => bookmarkKey(b.boardId, b.postNo)));

/** The bookmark of a post, as the post header builds it. */
export function bookmarkFor(boardId: string, post: Post, now: number = Date.now()): Bookmark {
  const bookmark: Bookmark = {
    id: bookmarkKey(boardId, post.no),
    boardId,
    threadNo: post.resto || post.no,
    postNo: post.no,
    timestamp: now,
    postSnippet: commentSnippet(post, BOOKMARK_SNIPPET_LENGTH),
  };
  if (postHasFile(post)) {
    bookmark.thumbnailUrl = apiConfig.thumbnailUrl(boardId, post.tim, post.archive_thumb_url);
  }
  return bookmark;
}

const gate = createHydrationGate();

export const useBookmarksStore = createPersistedStore<BookmarksState, PersistedBookmarks>({
  key: persistKeys.bookmarks,
  partialize: (s) => ({ bookmarks: s.bookmarks }),
  merge: (stored, current) => {
    const bookmarks = Array.isArray(stored?.bookmarks) ? stored.bookmarks : current.bookmarks;
    return { ...current, bookmarks, bookmarkIds: keysOf(bookmarks) };
  },
  create: (set, get) => {
    const add = (bookmark: Bookmark) =>
      set((s) => {
        const key = bookmarkKey(bookmark.boardId, bookmark.postNo);
        if (s.bookmarkIds.has(key)) return s;
        return { bookmarks: [bookmark, ...s.bookmarks], bookmarkIds: new Set(s.bookmarkIds).add(key) };
      });
    const remove = (postNo: number, boardId: string) =>
      set((s) => {
        const key = bookmarkKey(boardId, postNo);
        const bookmarks = s.bookmarks.filter((b) => b.boardId !== boardId || b.postNo !== postNo);
        if (bookmarks.length === s.bookmarks.length && !s.bookmarkIds.has(key)) return s;
        const bookmarkIds = new Set(s.bookmarkIds);
        bookmarkIds.delete(key);
        return { bookmarks, bookmarkIds };
      });
    return {
      bookmarks: [],
      bookmarkIds: new Set(),
      isBookmarked: (postNo, boardId) => get().bookmarkIds.has(bookmarkKey(boardId, postNo)),
      addBookmark: (bookmark) => gate.run(() => add(bookmark)),
      addBookmarks: (list) => {
        let added = 0;
        gate.run(() =>
          set((s) => {
            const bookmarkIds = new Set(s.bookmarkIds);
            const fresh: Bookmark[] = [];
            for (const bookmark of list) {
              const key = bookmarkKey(bookmark.boardId, bookmark.postNo);
              if (bookmarkIds.has(key)) continue;
              bookmarkIds.add(key);
              fresh.push(bookmark);
            }
            added = fresh.length;
            return fresh.length === 0 ? s : { bookmarks: [...fresh.reverse(), ...s.bookmarks], bookmarkIds };
          }),
        );
        return added;
      },
      removeBookmark: (postNo, boardId) => gate.run(() => remove(postNo, boardId)),
      toggleBookmark: (bookmark) =>
        gate.run(() => {
          if (get().isBookmarked(bookmark.postNo, bookmark.boardId)) remove(bookmark.postNo, bookmark.boardId);
          else add(bookmark);
        }),
      replaceBookmarks: (list) => gate.run(() => set({ bookmarks: list, bookmarkIds: keysOf(list) })),
    };
  },
});

gate.attach(useBookmarksStore.hydration);
