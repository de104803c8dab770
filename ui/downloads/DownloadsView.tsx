import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function DownloadsView() {
  return <PlaceholderView title="Downloads" />;
}
