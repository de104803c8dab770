export { VideoFeedView } from './videofeed/VideoFeedView';
