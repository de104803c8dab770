import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function HistoryView() {
  return <PlaceholderView title="History" />;
}
