import { Suspense, lazy } from 'react';
import { ShimmerBlock } from '../../core/controls/ShimmerBlock';
import type { PostCardProps } from './PostCard';

// The post card with its media, comment and reply tree is a chunk of its own,
// shared with the thread page: the first screen does not draw posts.
const PostCardChunk = lazy(() => import('./PostCard').then((m) => ({ default: m.PostCard })));

/** The post card, drawn once its chunk has loaded; a placeholder of a card's height until then. */
export function LazyPostCard(props: PostCardProps) {
  return (
    <Suspense fallback={<ShimmerBlock className="h-32 rounded-[14px]" />}>
      <PostCardChunk {...props} />
    </Suspense>
  );
}
