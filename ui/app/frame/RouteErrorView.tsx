import { useEffect } from 'react';
import { EmptyState } from '../../core/controls/EmptyState';
import { reportRuntimeError } from '../../core/errors/errorLog';

const reported = new WeakSet<object>();

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * What a page shows when it throws: an error card in the frame's main area
 * (or, when the frame itself failed, on its own). The error is recorded in
 * the runtime error log once.
 */
export function RouteErrorView({ error, standalone = false }: { error: unknown; standalone?: boolean }) {
  useEffect(() => {
    const key = error !== null && typeof error === 'object' ? error : null;
    if (key && reported.has(key)) return;
    if (key) reported.add(key);
    reportRuntimeError(error, '[route-error]');
  }, [error]);

  const body = (
    <div role="alert" data-testid="route-error">
      <EmptyState
        tone="error"
        title="This page ran into a problem"
        description={messageOf(error)}
        actionLabel="Reload"
        onAction={() => window.location.reload()}
      />
    </div>
  );
  if (!standalone) return body;
  return <div className="app-shell flex h-screen items-center justify-center text-zinc-900 dark:text-zinc-100">{body}</div>;
}
