import { memo } from 'react';
import type { CatalogThread } from '../../data/api';
import { truncate } from '../../data/thread';
import { CardImage, MediaBadge, NoImageBlock, RevealOverlay } from './cardParts';
import { cardComment, cardSubject } from './cardText';
import { CardLink, highlightRing } from './CardLink';
import { useCardMedia } from './useCardMedia';

export interface CatalogCardProps {
  thread: CatalogThread;
  blurNsfw?: boolean;
  highlighted?: boolean;
  /** Not matched by the search: kept built, not shown. */
  hidden?: boolean;
}

/** A card's contents: its thread and whether its picture is blurred. */
export interface CardBodyProps {
  thread: CatalogThread;
  blurNsfw: boolean;
}

/**
 * The grid card: picture, subject, excerpt, counts and marks. The card itself
 * clips nothing and casts no shadow until pointed at (a thin border draws its
 * edge): painting in software, a rounded clip and a shadow under every card
 * were most of a scrolled frame. Only the picture's box clips, to its corners.
 *
 * Its size follows its width alone: the picture is 4:3 and the texts sit in a
 * box of fixed height (two lines of subject, three of excerpt and the counts),
 * so every row of the grid is as tall and a search that hides or brings back
 * cards only moves the others: none is laid out again for it. Both boxes skip
 * their contents' style, layout and painting while off screen (index.css).
 */
export const ThreadCard = memo(function ThreadCard({ thread, blurNsfw = false, highlighted = false, hidden = false }: CatalogCardProps) {
  return (
    <CardLink
      thread={thread}
      hidden={hidden}
      className={
        'catalog-card block rounded-xl border border-zinc-200 bg-white hover:shadow-lg hover:outline hover:outline-1 hover:outline-[color-mix(in_oklab,var(--accent)_30%,transparent)] dark:border-zinc-800 dark:bg-zinc-900 ' +
        (highlighted ? highlightRing : '')
      }
    >
      <ThreadCardBody thread={thread} blurNsfw={blurNsfw} />
    </CardLink>
  );
});

/** What the grid card holds; built again only for another thread or blur, not when the card is hidden or marked. */
const ThreadCardBody = memo(function ThreadCardBody({ thread, blurNsfw }: CardBodyProps) {
  const media = useCardMedia(thread, blurNsfw);
  const { op } = media;
  const subject = cardSubject(op);
  const comment = cardComment(op);
  return (
    <>
      <div className="catalog-card-picture relative aspect-[4/3] overflow-hidden rounded-t-[11px] bg-zinc-200 dark:bg-zinc-800">
        {media.showsImage ? <CardImage media={media} zoom="normal" /> : <NoImageBlock media={media} />}
        {media.showsImage && !media.blurred && media.kind && <MediaBadge ext={op.ext!} className="bottom-2 left-2" />}
        {media.showsImage && media.blurred && <RevealOverlay media={media} hint />}
      </div>
      <div className="catalog-card-text flex flex-col gap-1 p-2.5">
        {subject && <div className="line-clamp-2 text-sm font-semibold text-zinc-800 dark:text-zinc-100">{truncate(subject, 80)}</div>}
        {comment && <div className="line-clamp-3 text-xs text-zinc-500 dark:text-zinc-400">{truncate(comment, 150)}</div>}
        <div className="mt-auto flex items-center gap-2 pt-1 text-[11px] leading-[16px] text-zinc-500">
          <span className="card-count card-icon-replies" data-testid="reply-count">
            {op.replies ?? 0}
          </span>
          <span className="card-count card-icon-images" data-testid="image-count">
            {op.images ?? 0}
          </span>
          {op.sticky === 1 && <span title="Sticky" className="card-mark card-icon-sticky" />}
          {op.closed === 1 && <span title="Closed" className="card-mark card-icon-closed" />}
          {op.archived === 1 && <span title="Archived" className="card-mark card-icon-archived" />}
        </div>
      </div>
    </>
  );
});
