import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function FilterWatcherView() {
  return <PlaceholderView title="Saved Searches" />;
}
