import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function BookmarksView() {
  return <PlaceholderView title="Bookmarks" />;
}
