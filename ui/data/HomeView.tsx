import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function HomeView() {
  return <PlaceholderView title="Home" description="Boards and recent threads will show here." />;
}
