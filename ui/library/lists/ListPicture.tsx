import { useProxiedImage } from '../../data/cache';
import { mediaReferrerPolicy } from '../../data/api';
import { BubbleGlyph } from '../../core/controls/glyphs';

/** The neutral 48 px tile that stands in for a picture. */
export function PictureTile() {
  return (
    <span
      data-testid="list-picture-placeholder"
      className="flex h-12 w-12 shrink-0 items-center justify-center rounded-lg bg-zinc-100 text-zinc-400 dark:bg-zinc-800 dark:text-zinc-500"
    >
      <BubbleGlyph className="h-5 w-5" />
    </span>
  );
}

/**
 * A row's 48 px picture. Relayed addresses load through the relayed-image
 * path (with the proxy's token); until there is something to show, and after
 * a failure, a neutral tile with a speech bubble stands in its place.
 */
export function ListPicture({ url }: { url: string }) {
  const { src } = useProxiedImage(url);
  if (!src) return <PictureTile />;
  return <img src={src} referrerPolicy={mediaReferrerPolicy(src)} alt="" loading="lazy" decoding="async" className="h-12 w-12 shrink-0 rounded-lg object-cover" />;
}
