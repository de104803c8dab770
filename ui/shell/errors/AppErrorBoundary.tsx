import { Component, type ErrorInfo, type ReactNode } from 'react';
import { reportRuntimeError } from '../errorLog';

interface State {
  error: unknown;
  caught: boolean;
}

/**
 * The last line of defence around App: what fails outside the routes (the
 * root, the update banner, the media viewer, the router itself) is recorded
 * and replaced by an error card with a reload button.
 */
export class AppErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null, caught: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, caught: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    reportRuntimeError(error, '[app-error-boundary]', info.componentStack ?? '');
  }

  render() {
    if (!this.state.caught) return this.props.children;
    const error = this.state.error;
    const text = error instanceof Error ? `${error.name}: ${error.message}` : String(error);
    return (
      <div className="flex min-h-screen items-center justify-center bg-zinc-100 px-4 dark:bg-zinc-950" role="alert">
        <div className="w-full max-w-lg rounded-2xl border border-zinc-200 bg-white p-6 shadow-xl dark:border-zinc-800 dark:bg-zinc-900">
          <h1 className="text-lg font-semibold text-zinc-900 dark:text-zinc-100">Unexpected Application Error</h1>
          <p className="mt-2 text-sm text-zinc-500 dark:text-zinc-400">
            The app hit a runtime error. You can reload now, or copy diagnostics for support.
          </p>
          <div className="mt-3 rounded-lg bg-zinc-100 p-3 text-xs text-zinc-700 dark:bg-zinc-800 dark:text-zinc-200">{text}</div>
          <div className="mt-4 flex flex-wrap gap-2">
            <button
              type="button"
              onClick={() => window.location.reload()}
              className="rounded-lg bg-[var(--accent)] px-3 py-1.5 text-xs font-semibold text-white"
            >
              Reload
            </button>
          </div>
        </div>
      </div>
    );
  }
}
