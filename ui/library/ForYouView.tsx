import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function ForYouView() {
  return <PlaceholderView title="For You" />;
}
