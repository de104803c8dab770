// The thread page: the header over the list, the notices, the list area in
// the chosen view mode, the thread map, the scroll buttons and the poster
// timeline.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { useBlockedUsersStore, useHiddenPostsStore } from '../../data/library';
import { useFiltersStore, useRulesReady } from '../../data/filters';
import type { Post } from '../../data/api';
import { postHasFile } from '../../data/api';
import { EmptyState } from '../../core/controls/EmptyState';
import { statedFailureState } from '../../core/errors/plainFailure';
import { ShimmerBlock } from '../../core/controls/ShimmerBlock';
import { useSettingsStore } from '../../core/settings/settingsStore';
import {
  collapsedSet,
  computeVisibility,
  displayedPostsOf,
  emptyListDescription,
  hiddenNosOf,
  hiddenReadNotice,
  opRemovalNotice,
  quickFilterCounts,
  searchTextIndex,
  shownCounts,
} from './postList';
import { boardLinkRoute, quotePreviewOf } from './headerModel';
import { minimapMarkers, scrollProgressOf, showsMinimap, showsScrollButtons } from './navigation';
import { PosterTimeline } from './PosterTimeline';
import { createScrollProgress } from './scrollProgress';
import { ScrollButtons } from './ScrollButtons';
import { ThreadHeader } from './ThreadHeader';
import { ThreadMinimap, useWindowWidth } from './ThreadMinimap';
import { CompactList, MediaGallery, PlainPostList, VirtualPostList, type PostRowContext } from './ThreadRows';
import { buildThreadRows, isVirtualised, rowIndexOf } from './threadRows';
import { countAfter, newPostNoticeText } from './threadModel';
import { useThreadNavigation, type RowScroller } from './useThreadNavigation';
import { usePreparedSearchTexts } from './usePreparedSearchTexts';
import { useThreadPage } from './useThreadPage';
import { useThreadStore } from '../../data/thread';
import { useStoreValueAfterNextPaint } from '../../core/hooks/useAfterNextPaint';
import { TONES, tone } from '../../core/theme/textTones';
import { countText } from '../../core/countText';

const NO_SEARCH_INDEX: ReadonlyMap<Post, string> = new Map();
const searchTextOf = (s: { searchText: string }) => s.searchText;

/**
 * The list's right padding: the posts end left of the thread map and the
 * scroll buttons that float at the pane's right edge, so neither covers them
 * (the buttons' column ends 4rem from the edge, the map 12 px + 1.25rem).
 */
function listGutter(minimap: boolean, scrollButtons: boolean): string | undefined {
  if (scrollButtons) return 'calc(4.5rem - 12px)';
  if (minimap) return '1.75rem';
  return undefined;
}

function LoadingSkeleton() {
  return (
    <div className="flex flex-col gap-3" data-testid="thread-skeleton">
      {Array.from({ length: 8 }, (_, i) => (
        <div key={i} className="rounded-lg border border-zinc-200 p-3 dark:border-zinc-800">
          <ShimmerBlock className="mb-3 h-4 w-2/5 rounded" />
          <div className="flex gap-3">
            {i % 2 === 0 ? <ShimmerBlock className="h-24 w-24 shrink-0 rounded" /> : null}
            <div className="flex flex-1 flex-col gap-2">
              <ShimmerBlock className="h-3 w-full rounded" />
              <ShimmerBlock className="h-3 w-4/5 rounded" />
              <ShimmerBlock className="h-3 w-3/5 rounded" />
            </div>
          </div>
        </div>
      ))}
    </div>
  );
}

/** A grey line above the list telling what it leaves out, with the link that brings it back. */
function ListNotice({ text, action, onAction, testId }: { text: string; action: string; onAction(): void; testId?: string }) {
  return (
    <div className={`mb-3 rounded-md px-3 py-2 text-sm ${tone('notice')}`} data-testid={testId}>
      {text}{' '}
      <button type="button" className={`${TONES.noticeLink.text} underline`} onClick={onAction}>
        {action}
      </button>
    </div>
  );
}

export function ThreadView() {
  const page = useThreadPage();
  const { thread, boardId, marker, firstUnreadNo } = page;
  const { posts, replyMap, quoteMap } = thread;
  // A keystroke re-renders the search field alone (the page reads the store less the search
  // text). The list takes the text up once that frame has painted, as a transition: it is
  // filtered and its rows built between frames, and it follows with the latest text when it can.
  const searchText = useStoreValueAfterNextPaint(useThreadStore, searchTextOf, 'transition');
  const reduceMotion = useSettingsStore((s) => s.reduceMotion);

  const filters = useFiltersStore((s) => s.filters);
  const rulesReady = useRulesReady(filters);
  const hiddenList = useHiddenPostsStore((s) => s.hiddenPosts);
  const blockedList = useBlockedUsersStore((s) => s.blocked);
  const hiddenNos = useMemo(() => hiddenNosOf(hiddenList, boardId), [hiddenList, boardId]);
  const blockedIds = useMemo(() => new Set(blockedList.map((b) => b.id)), [blockedList]);
  const searching = searchText !== '';
  usePreparedSearchTexts(posts);
  const searchIndex = useMemo(() => (searching ? searchTextIndex(posts) : NO_SEARCH_INDEX), [posts, searching]);

  const visibility = useMemo(
    () =>
      computeVisibility({ posts, filters, hiddenNos, blockedIds, hideRead: page.hideRead, marker, searchText, searchIndex, opShown: page.opShown }),
    [posts, filters, hiddenNos, blockedIds, page.hideRead, marker, searchText, searchIndex, page.opShown],
  );
  const shown = useMemo(() => shownCounts(posts, visibility.shownPosts, postHasFile), [posts, visibility]);
  // A hidden post's line stands only in the "All" view, and no chip counts it.
  const unhidden = useMemo(
    () => (visibility.placeholderNos.size ? visibility.visiblePosts.filter((p) => !visibility.placeholderNos.has(p.no)) : visibility.visiblePosts),
    [visibility],
  );
  const counts = useMemo(() => quickFilterCounts(unhidden, replyMap), [unhidden, replyMap]);
  const displayed = useMemo(
    () => displayedPostsOf(page.quickFilter === 'all' ? visibility.visiblePosts : unhidden, page.quickFilter, page.reversed, replyMap),
    [visibility, unhidden, page.quickFilter, page.reversed, replyMap],
  );
  const opNo = posts[0]?.no ?? null;
  const collapsed = useMemo(
    () =>
      collapsedSet(displayed, {
        autoCollapse: page.autoCollapse,
        expanded: page.expanded,
        highlightedPostNos: visibility.highlightedPostNos,
        flashingPostNo: page.flashingPostNo,
        firstUnreadNo,
        replyMap,
        quoteMap,
        opNo,
      }),
    [displayed, page.autoCollapse, page.expanded, visibility, page.flashingPostNo, firstUnreadNo, replyMap, quoteMap, opNo],
  );
  // A hidden reply stands as a placeholder until its "Show" opens it for this load.
  const placeholders = useMemo(() => {
    const set = new Set<number>();
    for (const no of visibility.placeholderNos) if (!page.expanded.has(no)) set.add(no);
    return set;
  }, [visibility, page.expanded]);
  const rows = useMemo(
    () => buildThreadRows(displayed, collapsed, page.newPostCount, firstUnreadNo, placeholders),
    [displayed, collapsed, page.newPostCount, firstUnreadNo, placeholders],
  );
  const rowIndex = useMemo(() => rowIndexOf(rows), [rows]);
  const virtual = isVirtualised(page.viewMode, rows.length);

  const scrollRef = useRef<HTMLDivElement | null>(null);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const attachScroller = useCallback((el: HTMLDivElement | null) => {
    scrollRef.current = el;
    setScroller(el);
  }, []);
  const [headerHeight, setHeaderHeight] = useState(0);
  const virtualizerRef = useRef<RowScroller | null>(null);
  const { setSelectedPostNo, setFlashingPostNo, setHighlightedId } = page;

  // The scrolled fraction lives outside React state: only the thread map reads it.
  const [progress] = useState(createScrollProgress);
  useEffect(() => () => progress.dispose(), [progress]);
  useEffect(() => progress.reset(0), [page.loadSeq, progress]);
  useEffect(() => {
    if (!scroller) return;
    const read = () => scrollProgressOf(scroller.scrollTop, scroller.scrollHeight, scroller.clientHeight);
    const onScroll = () => progress.schedule(read);
    scroller.addEventListener('scroll', onScroll, { passive: true });
    return () => scroller.removeEventListener('scroll', onScroll);
  }, [scroller, progress]);

  const scrollToPost = useThreadNavigation({
    viewMode: page.viewMode,
    displayed,
    selectedPostNo: page.selectedPostNo,
    firstUnreadNo,
    replyMap,
    quoteMap,
    postIndex: page.postIndex,
    rowIndex,
    virtual,
    virtualizerRef,
    scrollRef,
    reduceMotion,
    numberBoxOpen: page.numberBoxOpen,
    closeNumberBox: page.closeNumberBox,
    setSelectedPostNo,
    setFlashingPostNo,
  });

  // Rows keep their callbacks across renders, so these read the latest thread.
  const latest = useRef({ scrollToPost, postIndex: page.postIndex, replyMap });
  latest.current = { scrollToPost, postIndex: page.postIndex, replyMap };
  const jumpTo = useCallback((no: number) => latest.current.scrollToPost(no, 'center'), []);
  const toggleId = useCallback((id: string) => setHighlightedId((cur) => (cur === id ? null : id)), [setHighlightedId]);
  const resolveQuotePreview = useCallback((no: number) => {
    const post = latest.current.postIndex.get(no);
    return post ? quotePreviewOf(post, latest.current.replyMap.get(no)?.length ?? 0) : null;
  }, []);
  const navigate = useNavigate();
  const openBoardLink = useCallback((board: string, threadId?: string) => void navigate(boardLinkRoute(board, threadId)), [navigate]);
  // The viewer's list is made when a card opens it.
  const mediaRef = useRef(page.media);
  mediaRef.current = page.media;
  const getMedia = useCallback(() => mediaRef.current.items, []);

  const ctx: PostRowContext = useMemo(
    () => ({
      boardId,
      posts,
      replyMap,
      highlightedPostNos: visibility.highlightedPostNos,
      highlightReasonMap: visibility.highlightReasonMap,
      selectedPostNo: page.selectedPostNo,
      flashingPostNo: page.flashingPostNo,
      marker,
      highlightedId: page.highlightedId,
      mediaBlur: page.mediaBlur,
      select: setSelectedPostNo,
      expand: page.expandPost,
      jumpTo,
      toggleId,
      resolveQuotePreview,
      openBoardLink,
      getMedia,
    }),
    [boardId, posts, replyMap, visibility, page.selectedPostNo, page.flashingPostNo, marker, page.highlightedId, page.mediaBlur, setSelectedPostNo, page.expandPost, jumpTo, toggleId, resolveQuotePreview, openBoardLink, getMedia],
  );

  const listEmpty = displayed.length === 0;
  let area: React.ReactNode;
  if (!page.hasHydrated || !rulesReady || (thread.isLoading && listEmpty && !page.stale)) area = <LoadingSkeleton />;
  else if (thread.error)
    area = <EmptyState tone="error" title="Could not load this thread" {...statedFailureState(thread.error)} actionLabel="Retry" onAction={page.refreshNow} />;
  else if (page.viewMode !== 'gallery' && listEmpty && !thread.isRefreshing && !page.stale)
    area = <EmptyState title="No posts match current filters" description={emptyListDescription(page.quickFilter)} />;
  else if (page.viewMode === 'gallery')
    area = page.textOnlyMode ? (
      <EmptyState title="Text-only mode enabled" description="Disable text-only mode in Settings to view the media gallery." />
    ) : (
      <MediaGallery media={page.media.items} blur={page.mediaBlur} />
    );
  else if (page.viewMode === 'compact') area = <CompactList posts={displayed} hidden={placeholders} ctx={ctx} />;
  else if (virtual) area = <VirtualPostList rows={rows} ctx={ctx} scrollRef={scrollRef} virtualizerRef={virtualizerRef} scrollPaddingStart={headerHeight} />;
  else area = <PlainPostList rows={rows} ctx={ctx} />;

  const showBanner = marker !== null && !page.hideRead && posts.length > 0;
  const lastNo = posts[posts.length - 1]?.no;
  const windowWidth = useWindowWidth();
  const minimapOn = useSettingsStore((s) => s.showThreadMinimap);
  const scrollButtonsOn = useSettingsStore((s) => s.showThreadScrollButtons);
  const scrollButtons = showsScrollButtons(scrollButtonsOn, posts.length);
  const minimapShown = showsMinimap(minimapOn, displayed.length, windowWidth);
  // A virtualised list grows as its rows are measured: its end is found by the row, not the height.
  const toEnd = () => {
    if (!virtual || !virtualizerRef.current || rows.length === 0) return false;
    virtualizerRef.current.scrollToIndex(rows.length - 1, { align: 'end' });
    return true;
  };
  const hasDivider = rows.some((r) => r.kind === 'divider');
  const markers = useMemo(
    () =>
      minimapMarkers({
        displayed,
        highlightedPostNos: visibility.highlightedPostNos,
        flashingPostNo: page.flashingPostNo,
        selectedPostNo: page.selectedPostNo,
        firstUnreadNo,
        hasDivider,
      }),
    [displayed, visibility, page.flashingPostNo, page.selectedPostNo, firstUnreadNo, hasDivider],
  );

  return (
    <div className="relative flex h-full min-h-0 flex-col" data-testid="thread-view">
      <ThreadHeader page={page} counts={counts} shown={shown} collapsedCount={collapsed.size} scroller={scroller} onHeight={setHeaderHeight} scrollToPost={scrollToPost} />
      <div
        ref={attachScroller}
        className="thread-scroll min-h-0 flex-1 overflow-y-auto p-4"
        style={{ paddingTop: headerHeight + 16, paddingRight: listGutter(minimapShown, scrollButtons), scrollPaddingTop: headerHeight }}
        data-testid="thread-scroll"
        data-shown-search={searchText}
      >
        {showBanner ? (
          <div className="mb-3 flex flex-wrap items-center gap-x-3 gap-y-1 text-sm" data-testid="unread-banner">
            <button
              type="button"
              className={`max-w-full rounded-md px-3 py-1 text-left ${tone('onAccent')}`}
              onClick={() => {
                scrollToPost(firstUnreadNo ?? marker!, 'start');
                page.clearMarker();
              }}
            >
              {firstUnreadNo !== null ? `Jump to first unread (#${firstUnreadNo})` : `Resume from post #${marker}`}
            </button>
            <span className={TONES.muted.text}>{countText(countAfter(posts, marker!), 'new post')} since last visit</span>
          </div>
        ) : null}
        {visibility.removedOp ? (
          <ListNotice text={opRemovalNotice(visibility.removedOp)} action="Show it" onAction={() => page.setOpShown(true)} testId="op-removed-notice" />
        ) : null}
        {page.hideRead && visibility.hiddenReadCount > 0 ? (
          <ListNotice text={hiddenReadNotice(visibility.hiddenReadCount)} action="Show all" onAction={() => page.setHideRead(false)} />
        ) : null}
        {area}
      </div>
      {page.newPostCount > 0 ? (
        // A bar of its own under the list, not over it: the list gives it the room, so it hides no post.
        <div className="flex shrink-0 justify-center border-t border-zinc-200 bg-white px-4 py-1.5 dark:border-zinc-800 dark:bg-zinc-950" data-testid="new-posts-bar">
          <button
            type="button"
            className={`rounded-full px-4 py-1 text-sm ${tone('onAccent')}`}
            onClick={() => {
              page.setNewPostCount(0);
              if (lastNo !== undefined) scrollToPost(lastNo, 'end');
            }}
          >
            {newPostNoticeText(page.newPostCount)}
          </button>
        </div>
      ) : null}
      {thread.isRefreshing && !listEmpty ? (
        // Beside the scroll buttons when they show, so it never covers them.
        <div
          className={`fixed bottom-4 z-20 rounded-full px-3 py-1 text-xs ${tone('statusPill')} shadow ${scrollButtons ? 'right-[4.5rem]' : 'right-4'}`}
          data-testid="refreshing-pill"
        >
          Refreshing thread...
        </div>
      ) : null}
      {minimapShown ? (
        <ThreadMinimap markers={markers} progress={progress} scroller={scroller} reduceMotion={reduceMotion} top={headerHeight} aboveButtons={scrollButtons} />
      ) : null}
      {scrollButtons ? <ScrollButtons scroller={scroller} reduceMotion={reduceMotion} toEnd={toEnd} /> : null}
      {page.timelinePoster !== null && boardId ? (
        <PosterTimeline
          posterId={page.timelinePoster}
          posts={posts}
          boardId={boardId}
          blurNsfw={page.mediaBlur}
          onClose={() => page.setTimelinePoster(null)}
          onQuoteLinkClick={jumpTo}
        />
      ) : null}
    </div>
  );
}

