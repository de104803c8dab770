import { useOutletContext } from 'react-router';
import { PlaceholderView } from '../shell/frame/PlaceholderView';

// The board's own page: the catalog (or, in the three-pane layout, the
// placeholder beside it).
export function BoardIndex() {
  const boardId = useOutletContext<string>();
  return <PlaceholderView title={`/${boardId}/`} description="The catalog is not part of this build yet." />;
}
