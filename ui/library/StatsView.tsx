import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function StatsView() {
  return <PlaceholderView title="Statistics" />;
}
