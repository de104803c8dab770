import { memo } from 'react';
import type { CatalogThread } from '../../data/api';
import { CardImage, CountIcon, MediaBadge, NoImageBlock, RevealOverlay } from './cardParts';
import { CardLink, highlightRing } from './CardLink';
import type { CardBodyProps, CatalogCardProps } from './ThreadCard';
import { useCardMedia } from './useCardMedia';

/** The thumbnail's own shape when both sizes are known, else 4:3. */
export function galleryAspect(tnW: number | undefined, tnH: number | undefined): string {
  return tnW && tnH ? `${tnW} / ${tnH}` : '4 / 3';
}

/** The image-only card of the gallery. */
export const GalleryThreadCard = memo(function GalleryThreadCard({ thread, blurNsfw = false, highlighted = false, hidden = false }: CatalogCardProps) {
  return (
    <CardLink
      thread={thread}
      hidden={hidden}
      className={'relative mb-2 block break-inside-avoid rounded-lg ' + (highlighted ? highlightRing : '')}
    >
      <GalleryCardBody thread={thread} blurNsfw={blurNsfw} />
    </CardLink>
  );
});

const GalleryCardBody = memo(function GalleryCardBody({ thread, blurNsfw }: CardBodyProps) {
  const media = useCardMedia(thread, blurNsfw);
  const { op } = media;
  // Only the picture sits in the rounded clip, in a box that is not positioned;
  // the marks over it are placed against the card itself. A positioned box
  // inside a rounded clip is painted under that clip on its own, so each mark
  // in it would cost the card's whole rounded clip again on every repaint of
  // its tiles. The zoomed picture still paints under the marks: they come
  // after it.
  return (
    <>
      <div className="w-full overflow-hidden rounded-lg bg-zinc-200 dark:bg-zinc-800" style={{ aspectRatio: galleryAspect(op.tn_w, op.tn_h) }}>
        {media.showsImage ? <CardImage media={media} zoom="normal" /> : <NoImageBlock media={media} />}
      </div>
      {media.showsImage && media.blurred && <RevealOverlay media={media} hint={false} className="rounded-lg" />}
      {!media.blurred && media.kind && <MediaBadge ext={op.ext!} className="bottom-2 left-2" />}
      <span className="pointer-events-none absolute right-2 bottom-2 rounded-full bg-black/70 px-2 py-0.5 text-[10px] font-semibold text-white">
        R:{op.replies ?? 0}
      </span>
      {op.sticky === 1 && (
        <span title="Sticky" className="absolute top-2 right-2 text-amber-400">
          <CountIcon kind="sticky" />
        </span>
      )}
    </>
  );
});

/** The place of a gallery card not drawn yet: its shape and background, nothing in it. */
export function GalleryPlaceholder({ thread }: { thread: CatalogThread }) {
  return (
    <div
      aria-hidden="true"
      className="mb-2 break-inside-avoid rounded-lg bg-zinc-200 dark:bg-zinc-800"
      style={{ aspectRatio: galleryAspect(thread.op.tn_w, thread.op.tn_h) }}
    />
  );
}
