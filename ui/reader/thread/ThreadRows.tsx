// The list area's rows: the Posts view (plain, or virtualised above 140
// rows), the media gallery and the compact list.
import { useVirtualizer, type Range } from '@tanstack/react-virtual';
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import type { FilterRule } from '../../data/filters';
import type { Post } from '../../data/api';
import { htmlToText } from '../../data/thread';
import { useInView } from '../../core/hooks/useInView';
import type { QuotePreview } from '../comment/quotePreview';
import type { MediaItem } from '../../data/thread';
import { LiveThreadContext } from '../post/liveThread';
import { PostCard } from '../post/PostCard';
import { PostMedia } from '../post/PostMedia';
import { hasTim } from './postList';
import { rowRenders } from './rowRenders';
import { mountedRows, nextMountedRows, ROW_WINDOW, spanIndices, type RowSpan, type RowWindowLimits } from './rowWindow';
import { estimateRowHeight, type ThreadRow } from './threadRows';
import { TONES, tone } from '../../core/theme/textTones';

export interface PostRowContext {
  boardId: string;
  posts: readonly Post[];
  replyMap: ReadonlyMap<number, readonly number[]>;
  /** The current media list, read when a card opens the viewer: rows need not re-render when it grows. */
  getMedia(): readonly MediaItem[];
  highlightedPostNos: ReadonlySet<number>;
  highlightReasonMap: ReadonlyMap<number, readonly FilterRule[]>;
  selectedPostNo: number | null;
  flashingPostNo: number | null;
  marker: number | null;
  highlightedId: string | null;
  mediaBlur: boolean;
  select(no: number): void;
  expand(no: number): void;
  jumpTo(no: number): void;
  toggleId(id: string): void;
  resolveQuotePreview(no: number): QuotePreview | null;
  openBoardLink(board: string, threadId?: string): void;
}

function Divider() {
  return (
    <div className="flex items-center gap-2 py-1" data-testid="new-posts-divider">
      <div className="h-px flex-1 bg-[var(--accent)] opacity-40" />
      <span className={`text-xs ${TONES.accent.text}`}>New posts</span>
      <div className="h-px flex-1 bg-[var(--accent)] opacity-40" />
    </div>
  );
}

const CollapsedRow = memo(function CollapsedRow({
  no,
  selected,
  onSelect,
  onExpand,
}: {
  no: number;
  selected: boolean;
  onSelect?: (no: number) => void;
  onExpand: (no: number) => void;
}) {
  return (
    <div
      id={`p${no}`}
      data-testid="collapsed-row"
      data-selected={selected || undefined}
      onClick={onSelect ? () => onSelect(no) : undefined}
      className={`flex items-center gap-3 rounded-md border px-3 py-2 text-sm ${selected ? 'border-[var(--accent)]' : 'border-zinc-200 dark:border-zinc-800'}`}
    >
      <span className={`font-mono text-xs ${TONES.muted.text}`}>No.{no}</span>
      <span className={`flex-1 truncate ${TONES.muted.text}`}>Low-signal reply collapsed</span>
      <button
        type="button"
        className={`rounded-full px-2 py-0.5 text-xs ${tone('onAccent')}`}
        onClick={(e) => {
          e.stopPropagation();
          onExpand(no);
        }}
      >
        Expand
      </button>
    </div>
  );
});

/** A hidden reply's line in its place: quotes to it land here, and "Show" opens it until the next load. */
const HiddenRow = memo(function HiddenRow({
  no,
  selected,
  onSelect,
  onShow,
}: {
  no: number;
  selected: boolean;
  onSelect?: (no: number) => void;
  onShow: (no: number) => void;
}) {
  return (
    <div
      id={`p${no}`}
      data-testid="hidden-post-row"
      data-selected={selected || undefined}
      onClick={onSelect ? () => onSelect(no) : undefined}
      className={`flex items-center gap-2 rounded-md border border-dashed px-3 py-1.5 text-sm ${TONES.muted.text} ${selected ? 'border-[var(--accent)]' : 'border-zinc-300 dark:border-zinc-700'}`}
    >
      <span className="font-mono text-xs">No.{no}</span>
      <span className="min-w-0 flex-1 truncate">
        Post hidden —{' '}
        <button
          type="button"
          className={`font-medium ${TONES.accent.text} underline-offset-2 hover:underline`}
          onClick={(e) => {
            e.stopPropagation();
            onShow(no);
          }}
        >
          Show
        </button>
      </span>
    </div>
  );
});

interface PostRowProps {
  row: Extract<ThreadRow, { kind: 'post' }>;
  ctx: PostRowContext;
  highlighted: boolean;
  selected: boolean;
  virtual: boolean;
}

/** One row of the Posts view; memoised so a refresh that changed nothing re-renders no card. */
const PostRow = memo(function PostRow({ row, ctx, highlighted, selected, virtual }: PostRowProps) {
  if (__DW_TEST_HOOKS__) rowRenders.count++;
  const { post } = row;
  if (row.hidden) {
    return <HiddenRow no={post.no} selected={selected} onSelect={virtual ? undefined : ctx.select} onShow={ctx.expand} />;
  }
  if (row.collapsed) {
    return <CollapsedRow no={post.no} selected={selected} onSelect={virtual ? undefined : ctx.select} onExpand={ctx.expand} />;
  }
  const replies = ctx.replyMap.get(post.no);
  return (
    <div onClick={() => ctx.select(post.no)} data-testid="post-row" data-selected={selected || undefined}>
      <PostCard
        post={post}
        boardId={ctx.boardId}
        isOp={!post.resto}
        replyCount={replies?.length ?? 0}
        firstBacklinkPostNo={replies?.length ? Math.min(...replies) : undefined}
        getAllMedia={ctx.getMedia}
        highlighted={highlighted}
        filterReasons={ctx.highlightReasonMap.get(post.no)}
        isNewSinceLastVisit={ctx.marker !== null && post.no > ctx.marker}
        highlightedId={ctx.highlightedId ?? undefined}
        blurNsfw={ctx.mediaBlur}
        onQuoteLinkClick={ctx.jumpTo}
        onIdClick={ctx.toggleId}
        onBacklinkJump={ctx.jumpTo}
        resolveQuotePreview={ctx.resolveQuotePreview}
        onBoardLinkClick={ctx.openBoardLink}
        replyMap={ctx.replyMap}
        posts={ctx.posts}
      />
    </div>
  );
}, samePostRow);

function samePostRow(a: PostRowProps, b: PostRowProps): boolean {
  return (
    a.row.post === b.row.post &&
    a.row.collapsed === b.row.collapsed &&
    a.row.hidden === b.row.hidden &&
    a.highlighted === b.highlighted &&
    a.selected === b.selected &&
    a.virtual === b.virtual &&
    a.ctx.boardId === b.ctx.boardId &&
    // The card shows its own reply count; an open tree reads the rest from the live thread.
    a.ctx.replyMap.get(a.row.post.no)?.length === b.ctx.replyMap.get(b.row.post.no)?.length &&
    a.ctx.highlightReasonMap.get(a.row.post.no) === b.ctx.highlightReasonMap.get(b.row.post.no) &&
    a.ctx.marker === b.ctx.marker &&
    a.ctx.highlightedId === b.ctx.highlightedId &&
    a.ctx.mediaBlur === b.ctx.mediaBlur &&
    a.ctx.resolveQuotePreview === b.ctx.resolveQuotePreview &&
    a.ctx.openBoardLink === b.ctx.openBoardLink
  );
}

function renderRow(row: ThreadRow, ctx: PostRowContext, virtual: boolean) {
  if (row.kind === 'divider') return <Divider />;
  const no = row.post.no;
  const selected = ctx.selectedPostNo === no;
  const highlighted = selected || ctx.flashingPostNo === no || ctx.highlightedPostNos.has(no);
  return <PostRow row={row} ctx={ctx} highlighted={highlighted} selected={selected} virtual={virtual} />;
}

/** Hands the thread as it stands to the cards' open reply trees, which the rows' memo does not re-render. */
function LiveThread({ ctx, children }: { ctx: PostRowContext; children: ReactNode }) {
  const { replyMap, posts } = ctx;
  const live = useMemo(() => ({ replyMap, posts }), [replyMap, posts]);
  return <LiveThreadContext.Provider value={live}>{children}</LiveThreadContext.Provider>;
}

export function PlainPostList({ rows, ctx }: { rows: readonly ThreadRow[]; ctx: PostRowContext }) {
  return (
    <LiveThread ctx={ctx}>
      <div className="flex flex-col gap-2" data-testid="thread-rows" data-virtual="false">
        {rows.map((row) => (
          <div key={row.id}>{renderRow(row, ctx, false)}</div>
        ))}
      </div>
    </LiveThread>
  );
}

/**
 * The rows the virtualised list mounts (see rowWindow.ts): the range
 * extractor gives the view's rows with the mounted ones around them, and after
 * each commit one more row ahead is mounted (or the rows far behind dropped)
 * once the next frame has painted, until the view has its rows ahead on both
 * sides.
 */
function useMountedRows(count: number) {
  const held = useRef<RowSpan | null>(null);
  const view = useRef<RowSpan | null>(null);
  const towardEnd = useRef(true);
  const [version, setVersion] = useState(0);
  // The test build lets the scroll benches try other numbers of rows ahead (window.__dwOverscan) without a rebuild.
  const ahead = (__DW_TEST_HOOKS__ && (window as unknown as { __dwOverscan?: number }).__dwOverscan) || ROW_WINDOW.ahead;
  const limits: RowWindowLimits = useMemo(() => ({ ...ROW_WINDOW, ahead, kept: Math.max(ROW_WINDOW.kept, 2 * ahead) }), [ahead]);
  // A new extractor for each step, so that the virtualiser asks it again with the view unchanged.
  const rangeExtractor = useMemo(() => {
    void version;
    return (range: Range) => {
      const next = { start: range.startIndex, end: range.endIndex };
      const prev = view.current;
      if (prev && next.start !== prev.start) towardEnd.current = next.start > prev.start;
      view.current = next;
      held.current = mountedRows(held.current, next, range.count, limits);
      return spanIndices(held.current);
    };
  }, [version, limits]);
  useEffect(() => {
    const step = () => (held.current && view.current ? nextMountedRows(held.current, view.current, count, towardEnd.current, limits) : null);
    if (!step()) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // Just after the next frame has painted: the step's render and layout stand in the time before the one after.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        const next = step();
        if (!next) return;
        const t0 = __DW_TEST_HOOKS__ ? performance.now() : 0;
        held.current = next;
        // Rendered and laid out here, in this task, not in the next frame's.
        flushSync(() => setVersion((v) => v + 1));
        if (__DW_TEST_HOOKS__) rowRenders.aheadSteps.push(performance.now() - t0);
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  });
  return { rangeExtractor, limits };
}

export function VirtualPostList({
  rows,
  ctx,
  scrollRef,
  virtualizerRef,
  scrollPaddingStart = 0,
}: {
  rows: readonly ThreadRow[];
  ctx: PostRowContext;
  scrollRef: RefObject<HTMLDivElement | null>;
  virtualizerRef: RefObject<{ scrollToIndex(i: number, o: { align: 'start' | 'center' | 'end' }): void } | null>;
  /** The part of the scrolling area the thread header covers. */
  scrollPaddingStart?: number;
}) {
  const listRef = useRef<HTMLDivElement>(null);
  // Where the list starts inside the scrolling content (under the header's room and the notices).
  const [scrollMargin, setScrollMargin] = useState(0);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- measured after every render (notices above the list come and go); it sets state only when the margin moved
  useLayoutEffect(() => {
    const list = listRef.current;
    const scroller = scrollRef.current;
    if (!list || !scroller) return;
    const margin = Math.round(list.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop);
    if (margin !== scrollMargin) setScrollMargin(margin);
  });
  // The header covers the top of the scrolling area: a row jumped to "start" goes below it, and
  // one jumped to "center" to the middle of what is left. The padding only shapes these jumps.
  const jumpPadding = useRef(0);
  const mounting = useMountedRows(rows.length);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (i) => estimateRowHeight(rows[i]),
    getItemKey: (i) => rows[i]?.id ?? i,
    overscan: mounting.limits.ahead,
    rangeExtractor: mounting.rangeExtractor,
    scrollMargin,
    scrollPaddingStart: jumpPadding.current,
  });
  virtualizerRef.current = {
    scrollToIndex(index, { align }) {
      jumpPadding.current = align === 'start' ? scrollPaddingStart : align === 'center' ? scrollPaddingStart / 2 : 0;
      virtualizer.options.scrollPaddingStart = jumpPadding.current;
      virtualizer.scrollToIndex(index, { align });
    },
  };
  return (
    <LiveThread ctx={ctx}>
      <div ref={listRef} className="relative w-full" style={{ height: virtualizer.getTotalSize() }} data-testid="thread-rows" data-virtual="true">
        {virtualizer.getVirtualItems().map((item) => (
          <div
            key={item.key}
            data-index={item.index}
            ref={virtualizer.measureElement}
            className="absolute left-0 top-0 w-full"
            style={{ transform: `translateY(${item.start - scrollMargin}px)` }}
          >
            {renderRow(rows[item.index], ctx, true)}
          </div>
        ))}
      </div>
    </LiveThread>
  );
}

/** A gallery tile asks for its thumbnail only once it comes near the view. */
function GalleryTile({ item, index, media, blur }: { item: MediaItem; index: number; media: readonly MediaItem[]; blur: boolean }) {
  const { ref, isVisible } = useInView({ rootMargin: '300px' });
  return (
    <div ref={ref} className="aspect-square overflow-hidden rounded-md" data-testid="gallery-tile">
      {isVisible ? <PostMedia post={item.post} boardId={item.boardId} allMedia={media} mediaIndex={index} size="lg" blur={blur} /> : null}
    </div>
  );
}

export function MediaGallery({ media, blur }: { media: readonly MediaItem[]; blur: boolean }) {
  return (
    <div className="grid grid-cols-3 gap-2 sm:grid-cols-4 md:grid-cols-5 lg:grid-cols-6" data-testid="thread-gallery">
      {media.map((item, i) => (
        <GalleryTile key={`${item.post.no}`} item={item} index={i} media={media} blur={blur} />
      ))}
    </div>
  );
}

export function CompactList({ posts, hidden, ctx }: { posts: readonly Post[]; hidden: ReadonlySet<number>; ctx: PostRowContext }) {
  return (
    <div className="flex flex-col text-xs" data-testid="thread-compact">
      {posts.map((post) => {
        const flashing = ctx.flashingPostNo === post.no;
        const selected = ctx.selectedPostNo === post.no;
        return (
          <div
            key={post.no}
            id={`p${post.no}`}
            data-selected={selected || undefined}
            onClick={() => ctx.select(post.no)}
            className={`flex cursor-pointer items-center gap-2 border-b border-zinc-200 px-2 py-1 dark:border-zinc-800 ${
              flashing
                ? 'bg-[color-mix(in_srgb,var(--accent)_10%,transparent)] outline outline-1 outline-[var(--accent)]'
                : selected
                  ? 'bg-zinc-200 dark:bg-zinc-800'
                  : 'hover:bg-zinc-100 dark:hover:bg-zinc-900'
            }`}
          >
            <span className={`font-mono ${TONES.muted.text}`}>{post.no}</span>
            <span className={TONES.accent.text}>{post.name === 'Anonymous' ? '' : (post.name ?? '')}</span>
            {hidden.has(post.no) ? (
              <span className={`min-w-0 flex-1 truncate italic ${TONES.muted.text}`} data-testid="hidden-post-row">
                Post hidden
              </span>
            ) : (
              <>
                <span className="min-w-0 flex-1 truncate">{htmlToText(post.com ?? '').slice(0, 200)}</span>
                {hasTim(post) ? <span className={TONES.muted.text}>[file]</span> : null}
              </>
            )}
          </div>
        );
      })}
    </div>
  );
}
