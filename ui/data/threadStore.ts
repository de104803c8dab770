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
      set({
        ...identity,
        ...withMaps(entry.value),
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
      const posts = await loadThread(boardId, threadNo, showNsfw, source, false);
      if (seq !== threadSeq) return;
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
      const posts = await loadThread(boardId, threadNo, showNsfw, source, true);
      if (seq !== threadSeq) return;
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
