// The one thread the thread page shows, with its reply and quote maps. Not
// persisted. Only the answer of the latest fetchThread or refreshThread
// reaches the state; earlier answers still fill the cache.
import { create } from 'zustand';
import { errorMessage } from './errorMessage';
import { DEFAULT_SOURCE_ID } from './imageboardSources';
import type { Post } from './imageboardTypes';
import { buildReplyMaps, emptyReplyMaps, type ReplyMaps } from './replyMaps';
import { loadThread, threadCache, threadKey } from './threadCache';

export interface ThreadState {
  boardId: string | null;
  threadNo: number | null;
  showNsfw: boolean;
  source: string;
  lastLoadedThreadKey: string | null;
  posts: Post[];
  replyMap: Map<number, number[]>;
  quoteMap: Map<number, number[]>;
  searchText: string;
  isLoading: boolean;
  isRefreshing: boolean;
  error: string | null;

  fetchThread(boardId: string, threadNo: number, showNsfw?: boolean, source?: string): Promise<void>;
  refreshThread(): Promise<void>;
  prefetchThread(boardId: string, threadNo: number, showNsfw?: boolean, source?: string): Promise<void>;
  setSearchText(text: string): void;
}

let threadSeq = 0;

/**
 * The new answer's posts, with the objects of the shown posts whose content
 * did not change, so rows that compare posts by identity do not re-render
 * after a refresh that brought nothing new. The list itself is always new.
 */
export function keepUnchangedPosts(previous: readonly Post[], next: readonly Post[]): Post[] {
  if (previous.length === 0) return next.slice();
  const byNo = new Map(previous.map((p) => [p.no, p]));
  return next.map((p) => {
    const old = byNo.get(p.no);
    return old && samePost(old, p) ? old : p;
  });
}

/** The shown list itself when the answer changed none of its posts, else the list keepUnchangedPosts makes. */
function keepShownPosts(shown: Post[], next: readonly Post[]): Post[] {
  const kept = keepUnchangedPosts(shown, next);
  return kept.length === shown.length && kept.every((p, i) => p === shown[i]) ? shown : kept;
}

function samePost(a: Post, b: Post): boolean {
  if (a === b) return true;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((k) => Object.is(a[k], b[k]));
}

/** Reply maps per posts list, so showing the same cached list again does not rebuild them. */
const mapsByPosts = new WeakMap<Post[], ReplyMaps>();

function withMaps(posts: Post[]) {
  let maps = mapsByPosts.get(posts);
  if (!maps) {
    maps = buildReplyMaps(posts);
    mapsByPosts.set(posts, maps);
  }
  return { posts, replyMap: maps.replyMap, quoteMap: maps.quoteMap };
}

export const useThreadStore = create<ThreadState>()((set, get) => ({
  boardId: null,
  threadNo: null,
  showNsfw: false,
  source: DEFAULT_SOURCE_ID,
  lastLoadedThreadKey: null,
  posts: [],
  ...emptyReplyMaps(),
  searchText: '',
  isLoading: false,
  isRefreshing: false,
  error: null,

  async fetchThread(boardId, threadNo, showNsfw = false, source = DEFAULT_SOURCE_ID) {
    const key = threadKey(boardId, threadNo, showNsfw, source);
    const entry = threadCache.get(key);
    const fresh = threadCache.isFresh(entry);
    const s = get();
    const sameThread =
      s.posts.length > 0 &&
      s.boardId === boardId &&
      s.threadNo === threadNo &&
      s.showNsfw === showNsfw &&
      s.source === source &&
      s.lastLoadedThreadKey === key;
    const seq = ++threadSeq;
    const identity = { boardId, threadNo, showNsfw, source };

    if (entry) {
      // Opening the thread that is still shown keeps its list, so nothing built from it is built again.
      set({
        ...identity,
        ...withMaps(s.lastLoadedThreadKey === key ? keepShownPosts(s.posts, entry.value) : entry.value),
        isLoading: false,
        isRefreshing: !fresh,
        lastLoadedThreadKey: key,
        error: null,
      });
      if (fresh) return;
    } else {
      set({
        ...identity,
        ...(sameThread ? {} : { posts: [], ...emptyReplyMaps() }),
        isLoading: !sameThread,
        isRefreshing: sameThread,
        error: null,
      });
    }

    try {
      const answer = await loadThread(boardId, threadNo, showNsfw, source, false);
      if (seq !== threadSeq) return;
      const shown = get();
      const posts = shown.lastLoadedThreadKey === key ? keepUnchangedPosts(shown.posts, answer) : answer;
      set({ ...withMaps(posts), isLoading: false, isRefreshing: false, error: null, lastLoadedThreadKey: key });
    } catch (e) {
      if (seq !== threadSeq) return;
      set({ error: errorMessage(e), isLoading: false, isRefreshing: false });
    }
  },

  async refreshThread() {
    const { boardId, threadNo, showNsfw, source } = get();
    if (!boardId || threadNo === null) return;
    const key = threadKey(boardId, threadNo, showNsfw, source);
    set({ isRefreshing: true });
    const seq = ++threadSeq;
    try {
      const answer = await loadThread(boardId, threadNo, showNsfw, source, true);
      if (seq !== threadSeq) return;
      const s = get();
      const posts = s.lastLoadedThreadKey === key ? keepUnchangedPosts(s.posts, answer) : answer;
      set({ ...withMaps(posts), isRefreshing: false, error: null, lastLoadedThreadKey: key });
    } catch (e) {
      if (seq !== threadSeq) return;
      set({ error: errorMessage(e), isRefreshing: false });
    }
  },

  async prefetchThread(boardId, threadNo, showNsfw = false, source = DEFAULT_SOURCE_ID) {
    try {
      await loadThread(boardId, threadNo, showNsfw, source, false);
    } catch {
      // a prefetch leaves no trace; the thread page asks again
    }
  },

  setSearchText: (searchText) => set({ searchText }),
}));

export { buildReplyMaps } from './replyMaps';
export { loadThread } from './threadCache';
