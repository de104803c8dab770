// The thread page's data side: reads the route, loads and refreshes the
// thread, holds the page state that each load resets, and keeps the history
// entry, the watched mark, the view count and the dying-thread snapshot.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useParams } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useBoardStore, useThreadStore, type ThreadState } from '../../data/thread';
import { historyEntryFor, useHistoryStore, useStatsStore, useWatchlistStore, useArchiveStore } from '../../data/library';
import { normalizeThreadViewMode, type ThreadViewMode } from '../../core/settings/normalizers';
import { useSettingsStore } from '../../core/settings/settingsStore';
import type { QuickFilter } from './postList';
import {
  boardRecord,
  buildPostIndex,
  buildThreadMedia,
  bumpLimitOf,
  firstUnreadPostNo,
  isDying,
  mediaBlurFor,
  nextNewPostCount,
  parseThreadNo,
  type ThreadMedia,
} from './threadModel';

export const THREAD_REFRESH_MS = 30_000;

/** Whether a "driftwell:refresh" or "driftwell:search" event is meant for the thread page. */
export function eventTargetsThread(event: Event): boolean {
  const target = (event as CustomEvent<{ target?: string } | null>).detail?.target;
  return target === undefined || target === 'thread' || target === 'global';
}

/** The thread store less the search text: a keystroke re-renders the search field, not the page (the list takes the text up after the field's frame). */
function withoutSearchText(s: ThreadState): Omit<ThreadState, 'searchText'> {
  const rest: Partial<ThreadState> = { ...s };
  delete rest.searchText;
  return rest as Omit<ThreadState, 'searchText'>;
}

const lastReadOf = (boardId: string, threadNo: number) => useHistoryStore.getState().getEntry(boardId, threadNo)?.lastReadPostNo || null;
const historyLoaded = () => useHistoryStore.hydration.phase() !== 'pending';

/** Reads the history entry once the history store has loaded, so a queued write cannot overwrite it first. */
function readLastRead(boardId: string, threadNo: number): Promise<number | null> {
  const read = () => lastReadOf(boardId, threadNo);
  return useHistoryStore.hydration.settled.then(read, read);
}

export function useThreadPage() {
  const params = useParams();
  const boardId = params.boardId ?? '';
  const threadNo = parseThreadNo(params.threadNo);
  const routeOk = !!boardId && threadNo !== null;
  const routeKey = routeOk ? `${boardId}/${threadNo}` : null;

  const hasHydrated = useSettingsStore((s) => s.hasHydrated);
  const showNsfw = useSettingsStore((s) => s.showNsfw);
  const source = useSettingsStore((s) => s.selectedSource);
  const viewModeSetting = useSettingsStore((s) => s.defaultThreadViewMode);
  const autoSaveDyingThreads = useSettingsStore((s) => s.autoSaveDyingThreads);
  const textOnlyMode = useSettingsStore((s) => s.textOnlyMode);

  const thread = useThreadStore(useShallow(withoutSearchText));
  const boards = useBoardStore((s) => s.boards);
  const watched = useWatchlistStore((s) => routeOk && s.threads.some((t) => t.id === routeKey));

  const [viewMode, setViewMode] = useState<ThreadViewMode>(() => normalizeThreadViewMode(viewModeSetting));
  const [newPostCount, setNewPostCount] = useState(0);
  // With the history loaded, the marker is known from the first render, so the rows never draw without it first.
  const [marker, setMarker] = useState<number | null>(() => (routeOk && historyLoaded() ? lastReadOf(boardId, threadNo) : null));
  /** The route whose history entry has been read; history writes wait for it. */
  const [markerReadFor, setMarkerReadFor] = useState<string | null>(() => (routeOk && historyLoaded() ? routeKey : null));
  const [selectedPostNo, setSelectedPostNo] = useState<number | null>(null);
  const [quickFilter, setQuickFilter] = useState<QuickFilter>('all');
  const [expanded, setExpanded] = useState<ReadonlySet<number>>(() => new Set());
  /** The user asked to see the opening post although it is hidden, blocked or filtered out; until the next load. */
  const [opShown, setOpShown] = useState(false);
  const [flashingPostNo, setFlashingPostNo] = useState<number | null>(null);
  const [highlightedId, setHighlightedId] = useState<string | null>(null);
  const [hideRead, setHideRead] = useState(false);
  const [reversed, setReversed] = useState(false);
  const [autoCollapse, setAutoCollapse] = useState(false);
  const [numberBoxOpen, setNumberBoxOpen] = useState(false);
  const [numberBoxText, setNumberBoxText] = useState('');
  const [timelinePoster, setTimelinePoster] = useState<string | null>(null);
  /** Counts the loads, so the header and the thread map can start afresh at each. */
  const [loadSeq, setLoadSeq] = useState(0);

  const routeRef = useRef(routeKey);
  routeRef.current = routeKey;
  const loadsStarted = useRef(0);

  // Load: the thread again on a change of route or of the settings that shape the request.
  useEffect(() => {
    if (!hasHydrated || !routeOk) return;
    void useThreadStore.getState().fetchThread(boardId, threadNo, showNsfw, source);
    setNewPostCount(0);
    setSelectedPostNo(null);
    setQuickFilter('all');
    setViewMode(normalizeThreadViewMode(viewModeSetting));
    // Values that are already as a load leaves them cause no render.
    setExpanded((s) => (s.size === 0 ? s : new Set()));
    setOpShown(false);
    // The page is fresh at its first load.
    if (loadsStarted.current++ > 0) setLoadSeq((n) => n + 1);
    const key = `${boardId}/${threadNo}`;
    if (historyLoaded()) {
      setMarker(lastReadOf(boardId, threadNo));
      setMarkerReadFor(key);
      return;
    }
    setMarker(null);
    setMarkerReadFor(null);
    let live = true;
    void readLastRead(boardId, threadNo).then((lastRead) => {
      if (!live || routeRef.current !== key) return;
      setMarker(lastRead);
      setMarkerReadFor(key);
    });
    return () => {
      live = false;
    };
  }, [hasHydrated, routeOk, boardId, threadNo, showNsfw, source, viewModeSetting]);

  // Statistics: one view per opening of a thread.
  useEffect(() => {
    if (routeOk) useStatsStore.getState().trackThreadView(boardId);
  }, [routeOk, boardId, threadNo]);

  const stale = routeOk && (thread.boardId !== boardId || thread.threadNo !== threadNo);
  const posts = thread.posts;
  const own = routeOk && !stale && posts.length > 0;

  // History and the watched mark, after every answer; never with another thread's posts.
  useEffect(() => {
    if (!own || markerReadFor !== routeKey) return;
    useHistoryStore.getState().addEntry(historyEntryFor(boardId, threadNo!, posts));
    if (watched) useWatchlistStore.getState().markSeen(routeKey!);
  }, [own, markerReadFor, routeKey, boardId, threadNo, posts, watched]);

  const board = useMemo(() => boardRecord(boards, boardId), [boards, boardId]);
  const bumpLimit = bumpLimitOf(board);
  const mediaBlur = mediaBlurFor(boardId, board);

  // A thread close to its bump limit is kept locally when the user asked for it.
  useEffect(() => {
    if (!autoSaveDyingThreads || !own || !isDying(posts.length, bumpLimit)) return;
    useArchiveStore.getState().saveSnapshot({ boardId, threadNo: threadNo!, posts, bumpLimit });
  }, [autoSaveDyingThreads, own, posts, bumpLimit, boardId, threadNo]);

  // The automatic refresh: one timer for as long as the page is mounted.
  useEffect(() => {
    if (!hasHydrated) return;
    const timer = setInterval(() => {
      const before = useThreadStore.getState();
      const noted = { boardId: before.boardId, threadNo: before.threadNo, count: before.posts.length };
      const route = routeRef.current;
      void before.refreshThread().then(() => {
        const after = useThreadStore.getState();
        const same =
          after.boardId === noted.boardId &&
          after.threadNo === noted.threadNo &&
          routeRef.current === route &&
          route === `${noted.boardId}/${noted.threadNo}`;
        setNewPostCount((c) => nextNewPostCount(c, noted.count, after.posts.length, same && !after.error));
      });
    }, THREAD_REFRESH_MS);
    return () => clearInterval(timer);
  }, [hasHydrated]);

  const refreshNow = useCallback(() => {
    setNewPostCount(0);
    void useThreadStore.getState().refreshThread();
  }, []);

  const hydratedRef = useRef(hasHydrated);
  hydratedRef.current = hasHydrated;
  useEffect(() => {
    const onRefresh = (e: Event) => {
      if (hydratedRef.current && eventTargetsThread(e)) refreshNow();
    };
    window.addEventListener('driftwell:refresh', onRefresh);
    return () => window.removeEventListener('driftwell:refresh', onRefresh);
  }, [refreshNow]);

  // The reply maps follow the first paint; what cannot show without them asks for them before it paints.
  const needsReplyMaps = autoCollapse || quickFilter === 'unanswered';
  useLayoutEffect(() => {
    if (needsReplyMaps && thread.replyMapsPending) useThreadStore.getState().flushReplyMaps();
  }, [needsReplyMaps, thread.replyMapsPending]);

  const postIndex = useMemo(() => buildPostIndex(posts), [posts]);
  // The thread's files as viewer items, made when first asked for (the gallery, the viewer), not with each load.
  // The same files keep the same list, so what holds it need not re-render after a refresh.
  const mediaRef = useRef<ThreadMedia | null>(null);
  const media = useMemo((): ThreadMedia => {
    let made: ThreadMedia | null = null;
    const get = () => {
      if (made) return made;
      const next = buildThreadMedia(posts, boardId);
      const prev = mediaRef.current;
      const same = prev && prev.items.length === next.items.length && prev.items.every((m, i) => m.post === next.items[i].post && m.boardId === next.items[i].boardId);
      return (made = mediaRef.current = same ? prev : next);
    };
    return {
      get items() {
        return get().items;
      },
      get index() {
        return get().index;
      },
    };
  }, [posts, boardId]);
  const firstUnreadNo = useMemo(() => firstUnreadPostNo(posts, marker), [posts, marker]);

  const toggleExpanded = useCallback((no: number) => setExpanded((s) => new Set(s).add(no)), []);
  const clearMarker = useCallback(() => setMarker(null), []);
  const closeNumberBox = useCallback(() => {
    setNumberBoxOpen(false);
    setNumberBoxText('');
  }, []);

  return {
    boardId,
    threadNo,
    routeOk,
    hasHydrated,
    textOnlyMode,
    thread,
    stale,
    watched,
    board,
    bumpLimit,
    mediaBlur,
    postIndex,
    media,
    firstUnreadNo,
    viewMode,
    setViewMode,
    newPostCount,
    setNewPostCount,
    marker,
    clearMarker,
    selectedPostNo,
    setSelectedPostNo,
    quickFilter,
    setQuickFilter,
    expanded,
    expandPost: toggleExpanded,
    opShown,
    setOpShown,
    flashingPostNo,
    setFlashingPostNo,
    highlightedId,
    setHighlightedId,
    hideRead,
    setHideRead,
    reversed,
    setReversed,
    autoCollapse,
    setAutoCollapse,
    numberBoxOpen,
    setNumberBoxOpen,
    numberBoxText,
    setNumberBoxText,
    closeNumberBox,
    timelinePoster,
    setTimelinePoster,
    loadSeq,
    refreshNow,
  };
}

export type ThreadPage = ReturnType<typeof useThreadPage>;
