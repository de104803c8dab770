// The pieces the three catalog cards share: the image, the media badge, the
// reveal overlay and the no-image block.
import type { ReactNode } from 'react';
import { mediaReferrerPolicy } from '../../data/api';
import type { CardMedia } from './useCardMedia';
import { badgeLabel } from './cardText';

export function CardImage({ media, zoom, className = '' }: { media: CardMedia; zoom: 'normal' | 'slight'; className?: string }) {
  const motion = media.blurred
    ? 'scale-110 blur-[24px]'
    : zoom === 'slight'
      ? 'transition-transform duration-200 group-hover:scale-[1.02]'
      : 'transition-transform duration-200 group-hover:scale-105';
  return (
    <img
      src={media.src ?? undefined}
      referrerPolicy={mediaReferrerPolicy(media.src)}
      alt=""
      loading="lazy"
      decoding="async"
      draggable={false}
      onError={media.onImageError}
      className={`h-full w-full object-cover ${motion} ${className}`}
    />
  );
}

export function MediaBadge({ ext, large = false, className = '' }: { ext: string; large?: boolean; className?: string }) {
  const video = ['.webm', '.mp4', '.mov'].includes(ext.toLowerCase());
  return (
    <span
      data-testid="media-badge"
      className={
        'pointer-events-none absolute flex items-center gap-1 rounded bg-black/60 font-bold text-white ' +
        (large ? 'px-2 py-1 text-xs' : 'px-1.5 py-0.5 text-[10px]') +
        ' ' +
        className
      }
    >
      {video && <CardIcon kind="play" className={large ? 'h-4 w-4' : 'h-2.5 w-2.5'} />}
      {badgeLabel(ext)}
    </span>
  );
}

export function RevealOverlay({ media, hint, large = false, className = '' }: { media: CardMedia; hint: boolean; large?: boolean; className?: string }) {
  return (
    <button
      type="button"
      data-testid="reveal-overlay"
      onClick={media.reveal}
      className={'absolute inset-0 flex flex-col items-center justify-center gap-1 bg-black/30 text-white ' + className}
    >
      <CardIcon kind="eye" className={large ? 'h-10 w-10' : 'h-6 w-6'} />
      <span className="text-xs font-bold tracking-wide">{media.op.spoiler === 1 ? 'SPOILER' : 'NSFW'}</span>
      {hint && <span className="text-[10px] opacity-80">Click to reveal</span>}
    </button>
  );
}

export function NoImageBlock({ media, retryLabel = 'Retry', className = '' }: { media: CardMedia; retryLabel?: string; className?: string }) {
  return (
    <div data-testid="no-image" className={'flex h-full w-full flex-col items-center justify-center gap-2 text-xs text-zinc-500 ' + className}>
      <span>{media.noImageText}</span>
      {media.canRetry && (
        <button
          type="button"
          onClick={media.retry}
          className="rounded-md border border-zinc-300 px-2 py-0.5 text-[11px] font-medium text-zinc-600 hover:bg-zinc-200 dark:border-zinc-700 dark:text-zinc-300 dark:hover:bg-zinc-800"
        >
          {retryLabel}
        </button>
      )}
    </div>
  );
}

/**
 * A white mark over a picture (the play mark of a video badge, the eye of the
 * reveal veil), drawn by the style sheet (index.css) as the background of one
 * empty box: no element tree of its own to style, lay out and paint.
 */
export function CardIcon({ kind, className }: { kind: 'play' | 'eye'; className: string }) {
  return <span aria-hidden="true" data-icon={kind} className={`card-icon card-icon-${kind} ${className}`} />;
}

/** The small icons of the large card's footer and the gallery card's sticky mark, in the text's colour. */
export function CountIcon({ kind }: { kind: 'replies' | 'images' | 'sticky' | 'closed' | 'archived' }): ReactNode {
  const paths = {
    replies: 'M21 12a8 8 0 0 1-11.6 7.1L4 20l1-4.4A8 8 0 1 1 21 12Z',
    images: 'M4 5h16v14H4zM4 15l4-4 5 5 3-3 4 4',
    sticky: 'M9 3h6l-1 6 4 3H6l4-3zM12 12v9',
    closed: 'M6 11h12v9H6zM8 11V8a4 4 0 0 1 8 0v3',
    archived: 'M3 5h18v4H3zM5 9v10h14V9M10 13h4',
  } as const;
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true" className="h-3 w-3 shrink-0">
      <path d={paths[kind]} />
    </svg>
  );
}
