import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function CollectionsView() {
  return <PlaceholderView title="Collections" />;
}
