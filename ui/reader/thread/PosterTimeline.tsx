// One poster's posts of the thread, in thread order, in a dialog over the page.
import { useMemo } from 'react';
import { useShallow } from 'zustand/react/shallow';
import type { Post } from '../../data/api';
import { formatRelativeTime } from '../../data/thread';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { CommentContent } from '../comment/CommentContent';
import { PostMedia } from '../post/PostMedia';
import { idChipColors } from '../post/postCardModel';
import { postsLabel } from './headerModel';
import { buildThreadMedia } from './threadModel';

export interface PosterTimelineProps {
  posterId: string;
  /** Every post of the thread, hidden and filtered ones too. */
  posts: readonly Post[];
  boardId: string;
  blurNsfw: boolean;
  onClose(): void;
  onQuoteLinkClick(no: number): void;
}

export function PosterTimeline({ posterId, posts, boardId, blurNsfw, onClose, onQuoteLinkClick }: PosterTimelineProps) {
  const { showLinkPreviews, thumbnailOnRight } = useSettingsStore(
    useShallow((s) => ({ showLinkPreviews: s.showLinkPreviews, thumbnailOnRight: s.thumbnailOnRight })),
  );
  const own = useMemo(() => posts.filter((p) => p.id === posterId), [posts, posterId]);
  const media = useMemo(() => buildThreadMedia(own, boardId), [own, boardId]);
  const chipColors = idChipColors(posterId);

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4 backdrop-blur-sm"
      data-testid="poster-timeline"
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-label="Poster Timeline"
        className="flex max-h-[80vh] w-full max-w-xl flex-col overflow-hidden rounded-xl bg-white shadow-xl dark:bg-zinc-900"
      >
        <div className="flex items-center gap-2 border-b border-zinc-200 px-4 py-3 dark:border-zinc-800">
          <h2 className="text-sm font-semibold">Poster Timeline</h2>
          <span className="rounded px-1.5 font-mono text-xs" style={chipColors ?? undefined} data-testid="timeline-id-chip">
            ID:{posterId}
          </span>
          <span className="text-xs text-zinc-500">{postsLabel(own.length)}</span>
          <button
            type="button"
            aria-label="Close"
            className="ml-auto rounded p-1 text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800"
            onClick={onClose}
          >
            <svg viewBox="0 0 24 24" width="16" height="16" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
              <path d="M6 6l12 12M18 6L6 18" />
            </svg>
          </button>
        </div>
        <ol className="flex flex-col gap-3 overflow-y-auto p-4">
          {own.map((post, i) => {
            const mediaIndex = media.index.get(post.no);
            const thumb =
              mediaIndex !== undefined ? (
                <div className="shrink-0">
                  <PostMedia post={post} boardId={boardId} allMedia={media.items} mediaIndex={mediaIndex} size="sm" blur={blurNsfw} />
                </div>
              ) : null;
            const comment = typeof post.com === 'string' && post.com ? (
              <div className="min-w-0 flex-1 text-sm">
                <CommentContent html={post.com} showLinkPreviews={showLinkPreviews} onQuoteLinkClick={onQuoteLinkClick} />
              </div>
            ) : null;
            return (
              <li key={post.no} className="rounded-lg border border-zinc-200 p-3 dark:border-zinc-800" data-testid="timeline-post">
                <div className="mb-2 flex items-center gap-2 text-xs text-zinc-500">
                  <span>#{i + 1}</span>
                  <span className="font-mono">No.{post.no}</span>
                  <span>{typeof post.time === 'number' && post.time !== 0 ? formatRelativeTime(post.time) : typeof post.now === 'string' ? post.now : ''}</span>
                  {!post.resto ? <span className="rounded bg-blue-600 px-1 text-[10px] font-bold text-white">OP</span> : null}
                </div>
                <div className="flex gap-3">
                  {thumbnailOnRight ? comment : thumb}
                  {thumbnailOnRight ? thumb : comment}
                </div>
              </li>
            );
          })}
        </ol>
      </div>
    </div>
  );
}
