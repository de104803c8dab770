import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function VideoFeedView() {
  return <PlaceholderView title="Video Feed" />;
}
