import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function HiddenPostsView() {
  return <PlaceholderView title="Hidden Posts" />;
}
