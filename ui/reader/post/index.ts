// What other views use of the post pieces: the card (the thread rows, the
// catalog's list mode), its thumbnail and the reply tree.
export { PostCard, type PostCardProps } from './PostCard';
export { PostMedia, type PostMediaProps } from './PostMedia';
export { ReplyTree } from './ReplyTree';
