import { useLocation, useNavigate } from 'react-router';
import { EmptyState } from '../../core/controls/EmptyState';

/** A path that no page has. */
export function NotFoundView() {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  return (
    <div data-testid="not-found">
      <EmptyState
        title="Page not found"
        description={`There is no page at ${pathname}.`}
        actionLabel="Go Home"
        onAction={() => void navigate('/')}
      />
    </div>
  );
}
