// The one thread the thread page shows, with its reply and quote maps. Not
// persisted. Only the answer of the latest fetchThread or refreshThread
// reaches the state; earlier answers still fill the cache.
//
// A newly shown thread's posts reach the state first and its maps follow:
// they are built in slices once the posts have painted (`replyMapsPending`
// says so meanwhile; `flushReplyMaps` builds them at once). A refresh of the
// thread on screen extends the maps it had, so they never go missing.
import { create } from 'zustand';
import { errorMessage, threadRef, DEFAULT_SOURCE_ID } from '../api';
import type { Post, RequestPriority } from '../api';
import { buildReplyMaps, emptyReplyMaps, extendReplyMaps, startReplyMaps, type ReplyMaps, type ReplyMapsBuild } from './replyMaps';
import { loadThreadOf, threadCache, threadKey } from '../cache';
import { startThreadRequest } from './threadStart';

export interface ThreadState {
  boardId: string | null;
  threadNo: number | null;
  showNsfw: boolean;
  source: string;
  lastLoadedThreadKey: string | null;
  posts: Post[];
  replyMap: Map<number, number[]>;
  quoteMap: Map<number, number[]>;
  /** The maps of `posts` are still being built; until then they are empty. */
  replyMapsPending: boolean;
  searchText: string;
  isLoading: boolean;
  isRefreshing: boolean;
  error: string | null;

  fetchThread(boardId: string, threadNo: number, showNsfw?: boolean, source?: string): Promise<void>;
  refreshThread(): Promise<void>;
  /** Asks for a thread ahead (by default as a background request); leaves no trace when it fails. */
  prefetchThread(boardId: string, threadNo: number, showNsfw?: boolean, source?: string, priority?: RequestPriority): Promise<void>;
  setSearchText(text: string): void;
  /** Builds the pending maps now, for a reader that cannot wait for them. */
  flushReplyMaps(): void;
}

let threadSeq = 0;

/** How long one slice of a map build may run before it gives the page its turn. */
const SLICE_MS = 8;

/** The latest built maps and the list they describe (the shown list, or the one before it). */
let built: { posts: readonly Post[]; maps: ReplyMaps } | null = null;

interface PendingMaps {
  posts: Post[];
  build: ReplyMapsBuild;
  done: Promise<void>;
  settle(): void;
}
let pending: PendingMaps | null = null;

/** Runs `run` once the frame after now has painted (or soon, where no frames come). */
function afterPaint(run: () => void): void {
  let ran = false;
  const once = () => {
    if (ran) return;
    ran = true;
    run();
  };
  const visible = typeof document !== 'undefined' && document.visibilityState !== 'hidden';
  if (visible && typeof requestAnimationFrame === 'function') {
    requestAnimationFrame(() => setTimeout(once, 0));
    // A frame that never comes (a window not drawn) does not hold the maps back.
    setTimeout(once, 250);
  } else {
    setTimeout(once, 0);
  }
}

function completePending(maps: ReplyMaps): void {
  const p = pending!;
  pending = null;
  built = { posts: p.posts, maps };
  if (useThreadStore.getState().posts === p.posts) useThreadStore.setState({ ...maps, replyMapsPending: false });
  p.settle();
}

function dropPending(): void {
  const p = pending;
  pending = null;
  p?.settle();
}

function startPending(posts: Post[]): void {
  dropPending();
  const build = startReplyMaps(posts);
  let settle = () => {};
  const done = new Promise<void>((resolve) => (settle = resolve));
  const mine: PendingMaps = { posts, build, done, settle };
  pending = mine;
  const slice = () => {
    if (pending !== mine) return;
    if (build.step(performance.now() + SLICE_MS)) completePending(build.finish());
    else setTimeout(slice, 0);
  };
  afterPaint(slice);
}

/**
 * The state of showing `posts` with their maps: the maps kept or extended
 * from those built last when the lists allow it, built at once for a list of
 * the thread already shown, else empty and pending until built after paint.
 */
function withMaps(posts: Post[], sameThread: boolean): Pick<ThreadState, 'posts' | 'replyMap' | 'quoteMap' | 'replyMapsPending'> {
  if (pending?.posts === posts) return { posts, ...emptyReplyMaps(), replyMapsPending: true };
  if (pending && sameThread) completePending(pending.build.finish());
  else dropPending();
  if (posts.length === 0) {
    built = null;
    return { posts, ...emptyReplyMaps(), replyMapsPending: false };
  }
  const kept = built && (built.posts === posts ? built.maps : extendReplyMaps(built.posts, built.maps, posts));
  if (kept || sameThread) {
    const maps = kept ?? buildReplyMaps(posts);
    built = { posts, maps };
    return { posts, ...maps, replyMapsPending: false };
  }
  built = null;
  startPending(posts);
  return { posts, ...emptyReplyMaps(), replyMapsPending: true };
}

/** Settles once the maps of `posts` are in (or the store has moved on to other posts). */
function mapsOf(posts: Post[]): Promise<void> | undefined {
  return pending?.posts === posts ? pending.done : undefined;
}

/** Whether setting `next` would change nothing in `state`. */
function changesNothing(state: ThreadState, next: Partial<ThreadState>): boolean {
  return (Object.keys(next) as (keyof ThreadState)[]).every((k) => Object.is(state[k], next[k]));
}

/** Whether two lists hold the same posts in the same order. */
function sameList(a: readonly Post[], b: readonly Post[]): boolean {
  return a.length === b.length && a.every((p, i) => p === b[i]);
}

export const useThreadStore = create<ThreadState>()((set, get) => ({
  boardId: null,
  threadNo: null,
  showNsfw: false,
  source: DEFAULT_SOURCE_ID,
  lastLoadedThreadKey: null,
  posts: [],
  ...emptyReplyMaps(),
  replyMapsPending: false,
  searchText: '',
  isLoading: false,
  isRefreshing: false,
  error: null,

  async fetchThread(boardId, threadNo, showNsfw = false, source = DEFAULT_SOURCE_ID) {
    const key = threadKey(boardId, threadNo, showNsfw, source);
    const entry = threadCache.get(key);
    const fresh = threadCache.isFresh(entry);
    const s = get();
    const shownKey = s.lastLoadedThreadKey === key;
    const sameThread =
      s.posts.length > 0 && s.boardId === boardId && s.threadNo === threadNo && s.showNsfw === showNsfw && s.source === source && shownKey;
    const seq = ++threadSeq;
    const identity = { boardId, threadNo, showNsfw, source };

    if (entry) {
      // Opening the thread that is still shown keeps its list, so nothing built from it is built again.
      const posts = shownKey && sameList(s.posts, entry.value) ? s.posts : entry.value;
      const next = { ...identity, ...withMaps(posts, shownKey), isLoading: false, isRefreshing: !fresh, lastLoadedThreadKey: key, error: null };
      // The thread on screen opened again as it stands is left alone, so nothing renders for it.
      if (!changesNothing(s, next)) set(next);
      if (fresh) return mapsOf(posts);
    } else {
      set({
        ...identity,
        ...(sameThread ? {} : { posts: [], ...emptyReplyMaps(), replyMapsPending: false }),
        isLoading: !sameThread,
        isRefreshing: sameThread,
        error: null,
      });
      if (!sameThread) dropPending();
    }

    try {
      const posts = await startThreadRequest(threadRef(boardId, threadNo, showNsfw, source, 'user'));
      if (seq !== threadSeq) return;
      set({ ...withMaps(posts, get().lastLoadedThreadKey === key), isLoading: false, isRefreshing: false, error: null, lastLoadedThreadKey: key });
      return mapsOf(posts);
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
      const posts = await loadThreadOf(threadRef(boardId, threadNo, showNsfw, source, 'user'), true);
      if (seq !== threadSeq) return;
      set({ ...withMaps(posts, get().lastLoadedThreadKey === key), isRefreshing: false, error: null, lastLoadedThreadKey: key });
      return mapsOf(posts);
    } catch (e) {
      if (seq !== threadSeq) return;
      set({ error: errorMessage(e), isRefreshing: false });
    }
  },

  async prefetchThread(boardId, threadNo, showNsfw = false, source = DEFAULT_SOURCE_ID, priority = 'background') {
    try {
      await startThreadRequest(threadRef(boardId, threadNo, showNsfw, source, priority));
    } catch {
      // a prefetch leaves no trace; the thread page asks again
    }
  },

  setSearchText: (searchText) => set({ searchText }),

  flushReplyMaps() {
    if (pending) completePending(pending.build.finish());
  },
}));

export { buildReplyMaps } from './replyMaps';
export { keepUnchangedPosts, loadThread } from '../cache';
