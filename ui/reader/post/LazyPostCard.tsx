import { Suspense, lazy, useState, type ComponentType } from 'react';
import { ShimmerBlock } from '../../core/controls/ShimmerBlock';
import type { PostCardProps } from './PostCard';

// The post card with its media, comment and reply tree loads on first use,
// with the thread page: the first screen does not draw posts. Once its
// code has loaded (the page loads it ahead when first idle), cards are drawn
// at once, without a placeholder.
let loadedCard: ComponentType<PostCardProps> | null = null;

/** Loads the post card's chunk; after it, the card draws without waiting. */
export const loadPostCard = () =>
  import('./PostCard').then((m) => {
    loadedCard = m.PostCard;
    return m;
  });

const PostCardChunk = lazy(() => loadPostCard().then((m) => ({ default: m.PostCard })));

/** The post card, drawn once its chunk has loaded; a placeholder of a card's height until then. */
export function LazyPostCard(props: PostCardProps) {
  // One kind of element for the card's whole life, so it is never drawn anew.
  const [Card] = useState(() => loadedCard ?? PostCardChunk);
  return (
    <Suspense fallback={<ShimmerBlock className="h-32 rounded-[14px]" />}>
      <Card {...props} />
    </Suspense>
  );
}
