import { Component, type ErrorInfo, type ReactNode } from 'react';
import { describeError, reportRuntimeError } from '../../core/errors/errorLog';
import { platformService } from '../../core/platformService';
import { buildErrorReport } from './errorReport';

export const COPIED_FEEDBACK_MS = 1800;

type CopyState = 'idle' | 'copied' | 'failed';

interface State {
  error: unknown;
  caught: boolean;
  stack: string;
  copy: CopyState;
  copyError: string;
}

/**
 * The last line of defence around App: what fails outside the routes (the
 * root, the update banner, the media viewer, the router itself) is recorded
 * and replaced by an error card with a reload and a copy button. It stays so
 * until the page is reloaded.
 */
export class AppErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null, caught: false, stack: '', copy: 'idle', copyError: '' };
  private copyTimer: ReturnType<typeof setTimeout> | undefined;

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error, caught: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    const stack = info.componentStack ?? '';
    reportRuntimeError(error, '[app-error-boundary]', stack);
    this.setState({ error, stack, copy: 'idle', copyError: '' });
  }

  componentWillUnmount() {
    clearTimeout(this.copyTimer);
  }

  private copyError = async () => {
    if (!this.state.caught) return;
    const text = buildErrorReport(this.state.error, this.state.stack);
    clearTimeout(this.copyTimer);
    try {
      await platformService.copyText(text);
      this.setState({ copy: 'copied', copyError: '' });
    } catch (e) {
      // A refused clipboard write is said so; the button never claims "Copied".
      console.error('[app-error-boundary] copy failed', e);
      this.setState({ copy: 'failed', copyError: describeError(e).message });
    }
    this.copyTimer = setTimeout(() => this.setState({ copy: 'idle' }), COPIED_FEEDBACK_MS);
  };

  render() {
    if (!this.state.caught) return this.props.children;
    const { name, message } = describeError(this.state.error);
    const { copy, copyError } = this.state;
    return (
      <div className="flex min-h-screen items-center justify-center bg-zinc-100 px-4 dark:bg-zinc-950" role="alert">
        <div className="w-full max-w-lg rounded-2xl border border-zinc-200 bg-white p-6 shadow-xl dark:border-zinc-800 dark:bg-zinc-900">
          <h1 className="text-lg font-semibold text-zinc-900 dark:text-zinc-100">Unexpected Application Error</h1>
          <p className="mt-2 text-sm text-zinc-500 dark:text-zinc-400">
            The app hit a runtime error. You can reload now, or copy diagnostics for support.
          </p>
          <div className="mt-3 rounded-lg bg-zinc-100 p-3 text-xs break-words text-zinc-700 dark:bg-zinc-800 dark:text-zinc-200">
            {name}: {message}
          </div>
          <div className="mt-4 flex flex-wrap gap-2">
            <button
              type="button"
              onClick={() => window.location.reload()}
              className="rounded-lg bg-[var(--accent)] px-3 py-1.5 text-xs font-semibold text-white"
            >
              Reload
            </button>
            <button
              type="button"
              onClick={() => void this.copyError()}
              className="rounded-lg bg-zinc-100 px-3 py-1.5 text-xs font-semibold text-zinc-700 dark:bg-zinc-800 dark:text-zinc-200"
            >
              {copy === 'copied' ? 'Copied' : copy === 'failed' ? 'Copy Failed' : 'Copy Error'}
            </button>
          </div>
          {copy === 'failed' && (
            <p role="status" className="mt-2 text-xs text-red-600 dark:text-red-400">
              The diagnostics could not be copied{copyError ? `: ${copyError}` : '.'}
            </p>
          )}
        </div>
      </div>
    );
  }
}
