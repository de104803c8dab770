// What the reader offers the rest of the page. The post card (the catalog's
// list mode), loaded on first use (loadPostCard loads it ahead); the
// links of a post (a catalog card's menu); picture-in-picture (the video
// feed's player). The thread page and the media viewer are loaded on first
// use.
export { LazyPostCard as PostCard, loadPostCard } from './post/LazyPostCard';
export type { PostCardProps } from './post/PostCard';
export { postFlagCodes, threadWebUrl } from './postLinks';
export { parseThreadNo } from './thread/threadModel';
export { pictureInPictureSupported, togglePictureInPicture } from './viewer/pictureInPicture';

export const loadThreadView = () => import('./thread/ThreadView');
export const loadMediaViewer = () => import('./viewer/MediaViewer');
/** The demo build's benchmark pages. */
export const loadBenchPages = () => import('./thread/testing/benchPages');
/** The demo build's test hook of the reader's services. */
export const loadReaderTestHooks = () => import('./testing/readerTestHooks');
