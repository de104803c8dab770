import { useParams } from 'react-router';
import { PlaceholderView } from '../shell/frame/PlaceholderView';

export function ThreadView() {
  const { boardId, threadNo } = useParams();
  return <PlaceholderView title={`/${boardId}/ thread ${threadNo}`} description="The thread reader is not part of this build yet." />;
}
