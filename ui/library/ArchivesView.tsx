import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function ArchivesView() {
  return <PlaceholderView title="Archives" />;
}
