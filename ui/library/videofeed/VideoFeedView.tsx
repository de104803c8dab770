// The vertical video feed: one video fills the view and scrolling snaps to
// the next. Only the slide on screen and its two neighbours hold a player;
// the rest show a dimmed still. Built anew (and reshuffled) whenever the tab
// or an input changes; only the newest build is ever shown.
import { useEffect, useMemo, useRef, useState } from 'react';
import { mediaReferrerPolicy } from '../../data/api';
import { Link } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useBoardStore, decodeEntities, htmlToText, truncate } from '../../data/thread';
import { useProxiedImage } from '../../data/cache';
import { EmptyState } from '../../core/controls/EmptyState';
import { failureState } from '../../core/errors/plainFailure';
import { errorMessage } from '../../data/api';
import { ShimmerBlock } from '../../core/controls/ShimmerBlock';
import { boardPath, threadPath } from '../../core/routes/paths';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { FeedVideoPlayer } from './FeedVideoPlayer';
import { boardsByNormalizedId } from '../../data/filters';
import {
  isNsfwFeedBoard, loadVideoFeed, slideIndexAt, videoFeedBoards, type VideoFeedItem, type VideoFeedTab,
} from './videoFeed';
import { countText } from '../../core/countText';

export function FeedThumbnail({ src, className = '' }: { src: string; className?: string }) {
  const image = useProxiedImage(src);
  if (!image.src) return <div className={`h-full w-full ${className}`} />;
  return <img src={image.src} referrerPolicy={mediaReferrerPolicy(image.src)} alt="" draggable={false} className={`max-h-full max-w-full object-contain ${className}`} />;
}

function FeedSlide({ item, index, current, nsfw, autoplay, withAudio }: {
  item: VideoFeedItem;
  index: number;
  current: number;
  nsfw: boolean;
  autoplay: boolean;
  withAudio: boolean;
}) {
  const live = Math.abs(index - current) <= 1;
  const blur = nsfw ? 'blur-[16px]' : '';
  const subject = decodeEntities(item.post.sub);
  const comment = htmlToText(item.post.com);
  return (
    <section className="relative flex h-full w-full shrink-0 snap-start items-center justify-center overflow-hidden" data-slide={index} data-slide-id={item.id}>
      {live ? (
        <FeedVideoPlayer src={item.videoUrl} autoPlay={autoplay && index === current} muted={!withAudio} loop className={blur} />
      ) : (
        <FeedThumbnail src={item.thumbnailUrl} className={`opacity-50 ${blur}`} />
      )}
      {nsfw && (
        <span className="pointer-events-none absolute top-1/2 left-1/2 -translate-x-1/2 -translate-y-1/2 text-2xl font-bold tracking-wider text-white drop-shadow">
          NSFW
        </span>
      )}
      <div className="pointer-events-none absolute inset-x-0 bottom-0 bg-gradient-to-t from-black/85 via-black/40 to-transparent px-4 pt-16 pb-20">
        <div className="flex items-end justify-between gap-3">
          <div className="min-w-0 text-white">
            <Link to={boardPath(item.boardId)} className="pointer-events-auto inline-block rounded-full bg-white/20 px-2.5 py-0.5 text-xs font-semibold hover:bg-white/30">
              /{item.boardId}/
            </Link>
            {subject && <div className="mt-1.5 text-sm font-semibold">{truncate(subject, 60)}</div>}
            {comment && <div className="mt-1 text-xs text-white/80">{truncate(comment, 120)}</div>}
          </div>
          <Link
            to={threadPath(item.boardId, item.threadNo)}
            className="pointer-events-auto shrink-0 rounded-full bg-[var(--accent)] px-3 py-1 text-xs font-semibold text-white hover:opacity-90"
          >
            View Thread
          </Link>
        </div>
      </div>
    </section>
  );
}

function FeedLoading() {
  return (
    <div className="flex min-h-0 flex-1 bg-black p-4" data-testid="video-feed-loading">
      <div className="relative flex-1 overflow-hidden rounded-2xl border border-white/10">
        <ShimmerBlock className="absolute inset-0 opacity-20" />
        <div className="absolute inset-x-0 bottom-0 flex flex-col gap-2 bg-gradient-to-t from-black/80 to-transparent p-5">
          <ShimmerBlock className="h-5 w-16 rounded-full opacity-40" />
          <ShimmerBlock className="h-3 w-2/3 rounded opacity-40" />
          <ShimmerBlock className="h-3 w-1/2 rounded opacity-40" />
        </div>
      </div>
    </div>
  );
}

const TABS: readonly [VideoFeedTab, string][] = [
  ['foryou', 'For You'],
  ['favorites', 'Favorites'],
];

export function VideoFeedView() {
  const settings = useSettingsStore(
    useShallow((s) => ({
      hasHydrated: s.hasHydrated,
      showNsfw: s.showNsfw,
      selectedSource: s.selectedSource,
      textOnlyMode: s.textOnlyMode,
      autoplayVideos: s.autoplayVideos,
      playVideoWithAudio: s.playVideoWithAudio,
      favoriteBoards: s.favoriteBoards,
    })),
  );
  const boards = useBoardStore((s) => s.boards);
  const boardsById = useMemo(() => boardsByNormalizedId(boards), [boards]);
  const [tab, setTab] = useState<VideoFeedTab>('foryou');
  const [items, setItems] = useState<VideoFeedItem[]>([]);
  const [loading, setLoading] = useState(true);
  /** Why the last build failed (every catalog failed). */
  const [failure, setFailure] = useState<string | null>(null);
  /** Counts Retry presses; each one builds again. */
  const [attempt, setAttempt] = useState(0);
  const [current, setCurrent] = useState(0);
  const latest = useRef(0);
  const scroller = useRef<HTMLDivElement>(null);

  const { hasHydrated, showNsfw, selectedSource, textOnlyMode, favoriteBoards } = settings;
  useEffect(() => {
    if (!hasHydrated || textOnlyMode) return;
    const seq = ++latest.current;
    setLoading(true);
    setCurrent(0);
    scroller.current?.scrollTo?.({ top: 0 });
    void loadVideoFeed(videoFeedBoards(tab, favoriteBoards), showNsfw, selectedSource, boardsById).then(
      (list) => {
        if (seq !== latest.current) return;
        setItems(list);
        setFailure(null);
        setLoading(false);
      },
      (cause: unknown) => {
        if (seq !== latest.current) return;
        setItems([]);
        setFailure(errorMessage(cause));
        setLoading(false);
      },
    );
  }, [hasHydrated, textOnlyMode, tab, showNsfw, favoriteBoards, selectedSource, boardsById, attempt]);

  // A closed view takes no more answers.
  useEffect(() => () => void ++latest.current, []);

  if (textOnlyMode) {
    return (
      <div className="flex h-full items-center justify-center">
        <EmptyState title="Text-only mode enabled" description="Disable text-only mode in Settings to use the video feed." />
      </div>
    );
  }

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="video-feed">
      <div className="flex shrink-0 items-center gap-2 border-b border-zinc-200 bg-white px-4 py-2 dark:border-zinc-800 dark:bg-zinc-950">
        {TABS.map(([id, label]) => (
          <button
            key={id}
            type="button"
            aria-pressed={tab === id}
            onClick={() => setTab(id)}
            className={
              'rounded-full px-3 py-1 text-sm font-semibold ' +
              (tab === id ? 'bg-[var(--accent)] text-white' : 'text-zinc-600 hover:bg-zinc-100 dark:text-zinc-300 dark:hover:bg-zinc-800')
            }
          >
            {label}
          </button>
        ))}
        {/* No count under a failure: there is nothing it would count. */}
        {(loading || !failure) && (
          <span className="ml-auto text-sm text-zinc-500 dark:text-zinc-400" data-testid="video-feed-count">
            {loading ? 'Loading feed...' : countText(items.length, 'video')}
          </span>
        )}
      </div>
      {loading ? (
        <FeedLoading />
      ) : failure ? (
        <div className="flex min-h-0 flex-1 items-center justify-center">
          <EmptyState
            title="Could not load the video feed"
            {...failureState(failure)}
            tone="error"
            actionLabel="Retry"
            onAction={() => setAttempt((n) => n + 1)}
          />
        </div>
      ) : items.length === 0 ? (
        <div className="flex min-h-0 flex-1 items-center justify-center">
          <EmptyState
            title="No videos found"
            description={
              tab === 'favorites' ? 'No videos in your favorite boards yet. Star boards from Home.' : 'Try enabling NSFW content or switching source.'
            }
          />
        </div>
      ) : (
        <div
          ref={scroller}
          className="min-h-0 flex-1 snap-y snap-mandatory overflow-y-auto bg-black"
          data-testid="video-feed-scroller"
          onScroll={(e) => setCurrent(slideIndexAt(e.currentTarget.scrollTop, e.currentTarget.clientHeight))}
        >
          {items.map((item, i) => (
            <FeedSlide
              key={item.id}
              item={item}
              index={i}
              current={current}
              nsfw={isNsfwFeedBoard(item.boardId, boardsById)}
              autoplay={settings.autoplayVideos}
              withAudio={settings.playVideoWithAudio}
            />
          ))}
        </div>
      )}
    </div>
  );
}
