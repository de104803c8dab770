import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function BlockedUsersView() {
  return <PlaceholderView title="Blocked Users" />;
}
