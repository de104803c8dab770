import { shortcutHint } from '../../core/shortcutHint';

/** The thread pane while no thread is open. */
export function ThreadPlaceholder({ boardId }: { boardId?: string }) {
  return (
    <div data-testid="thread-placeholder" className="flex h-full items-center justify-center p-10">
      <div className="max-w-md text-center">
        <div className="mx-auto mb-4 flex h-12 w-12 items-center justify-center rounded-xl bg-[color-mix(in_oklab,var(--accent)_10%,transparent)] text-[var(--accent-text)]">
          <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true" className="h-6 w-6">
            <path d="M21 12a8 8 0 0 1-11.6 7.1L4 20l1-4.4A8 8 0 1 1 21 12Z" />
          </svg>
        </div>
        <h2 className="text-lg font-semibold text-zinc-800 dark:text-zinc-100">
          Select a thread
          {boardId && <span className="ml-2 font-mono text-[var(--accent-text)]">/{boardId}/</span>}
        </h2>
        <p className="mt-2 text-sm text-zinc-500">
          Pick a thread from the catalog to open it here. Use <span className="font-mono">{shortcutHint('K')}</span> to jump anywhere instantly.
        </p>
      </div>
    </div>
  );
}
