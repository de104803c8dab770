// Single posts the user hid, newest first, at most 500 (hiding one more
// shows the oldest again). Persisted under "driftwell-hidden-posts-v1".
import { createPersistedStore } from '../../core/persist/persistedStore';
import { persistKeys } from '../../core/persist/persistKeys';
import { createHydrationGate } from '../../core/persist/hydrationGate';
import type { Post } from '../api';
import { HIDDEN_SNIPPET_LENGTH, commentSnippet } from '../thread';

export const MAX_HIDDEN_POSTS = 500;

export interface HiddenPost {
  boardId: string;
  postNo: number;
  threadNo: number;
  hiddenAt: number;
  snippet: string;
}

interface PersistedHiddenPosts {
  hiddenPosts: HiddenPost[];
}

export interface HiddenPostsState extends PersistedHiddenPosts {
  hidePost(boardId: string, postNo: number, threadNo: number, snippet: string): void;
  unhidePost(boardId: string, postNo: number): void;
  isHidden(boardId: string, postNo: number): boolean;
  clearAll(): void;
  count(): number;
}

/** The snippet the post menu passes to hidePost: the first 80 characters of the comment. */
export function hiddenPostSnippet(post: Post): string {
  return commentSnippet(post, HIDDEN_SNIPPET_LENGTH);
}

const same = (h: HiddenPost, boardId: string, postNo: number) => h.boardId === boardId && h.postNo === postNo;

const gate = createHydrationGate();

export const useHiddenPostsStore = createPersistedStore<HiddenPostsState, PersistedHiddenPosts>({
  key: persistKeys.hiddenPosts,
  partialize: (s) => ({ hiddenPosts: s.hiddenPosts.slice(0, MAX_HIDDEN_POSTS) }),
  create: (set, get) => ({
    hiddenPosts: [],
    hidePost: (boardId, postNo, threadNo, snippet) =>
      gate.run(() =>
        set((s) => {
          if (s.hiddenPosts.some((h) => same(h, boardId, postNo))) return s;
          const hidden: HiddenPost = { boardId, postNo, threadNo, hiddenAt: Date.now(), snippet };
          return { hiddenPosts: [hidden, ...s.hiddenPosts].slice(0, MAX_HIDDEN_POSTS) };
        }),
      ),
    unhidePost: (boardId, postNo) =>
      gate.run(() => set((s) => ({ hiddenPosts: s.hiddenPosts.filter((h) => !same(h, boardId, postNo)) }))),
    isHidden: (boardId, postNo) => get().hiddenPosts.some((h) => same(h, boardId, postNo)),
    clearAll: () => gate.run(() => set({ hiddenPosts: [] })),
    count: () => get().hiddenPosts.length,
  }),
});

gate.attach(useHiddenPostsStore.hydration);
