import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function WatchlistView() {
  return <PlaceholderView title="Watchlist" />;
}
