import { memo } from 'react';
import { formatRelativeTime, truncate } from '../../data/thread';
import { CardImage, CountIcon, MediaBadge, NoImageBlock, RevealOverlay } from './cardParts';
import { cardComment, cardName, cardSubject } from './cardText';
import { CardLink, highlightRing } from './CardLink';
import type { CardBodyProps, CatalogCardProps } from './ThreadCard';
import { useCardMedia } from './useCardMedia';
import { countText } from '../../core/countText';

/** The wide card: a big picture, the subject or poster, time, a long excerpt and counts; clipped and shaded as the grid card. */
export const LargeThreadCard = memo(function LargeThreadCard({ thread, blurNsfw = false, highlighted = false, hidden = false }: CatalogCardProps) {
  return (
    <CardLink
      thread={thread}
      hidden={hidden}
      className={'block rounded-xl border border-zinc-200 bg-white hover:shadow-lg dark:border-zinc-800 dark:bg-zinc-900 ' + (highlighted ? highlightRing : '')}
    >
      <LargeCardBody thread={thread} blurNsfw={blurNsfw} />
    </CardLink>
  );
});

const LargeCardBody = memo(function LargeCardBody({ thread, blurNsfw }: CardBodyProps) {
  const media = useCardMedia(thread, blurNsfw);
  const { op } = media;
  const subject = cardSubject(op);
  const comment = cardComment(op);
  return (
    <>
      {media.showsImage ? (
        <div className="relative min-h-[250px] overflow-hidden rounded-t-[11px] bg-zinc-200 dark:bg-zinc-800">
          <CardImage media={media} zoom="slight" className="min-h-[250px]" />
          {!media.blurred && media.kind && <MediaBadge ext={op.ext!} large className="bottom-3 left-3" />}
          {media.blurred && <RevealOverlay media={media} hint large />}
        </div>
      ) : (
        <div className="min-h-[220px] rounded-t-[11px] bg-zinc-200 dark:bg-zinc-800">
          <NoImageBlock media={media} retryLabel="Retry image" className="min-h-[220px]" />
        </div>
      )}
      <div className="flex flex-col gap-2 p-4">
        <div className="flex items-start justify-between gap-3">
          {subject ? (
            <span className="text-base font-semibold text-zinc-800 dark:text-zinc-100">{truncate(subject, 120)}</span>
          ) : (
            <span className="text-base text-zinc-500">{cardName(op)}</span>
          )}
          {op.time !== undefined && <span className="shrink-0 text-xs text-zinc-500">{formatRelativeTime(op.time)}</span>}
        </div>
        {comment && <p className="line-clamp-5 text-sm whitespace-pre-line text-zinc-600 dark:text-zinc-400">{truncate(comment, 400)}</p>}
        <div className="flex items-center gap-3 text-xs text-zinc-500">
          <span className="flex items-center gap-1">
            <CountIcon kind="replies" />
            {countText(op.replies ?? 0, 'reply', 'replies')}
          </span>
          <span className="flex items-center gap-1">
            <CountIcon kind="images" />
            {countText(op.images ?? 0, 'image')}
          </span>
          {op.sticky === 1 && (
            <span className="flex items-center text-amber-500">
              <CountIcon kind="sticky" /> Sticky
            </span>
          )}
          {op.closed === 1 && (
            <span className="flex items-center text-red-500">
              <CountIcon kind="closed" /> Closed
            </span>
          )}
        </div>
      </div>
    </>
  );
});
