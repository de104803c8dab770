import { useState } from 'react';
import { revealSavedFile, useSavedFileNotices } from './saveTextFile';

/** The outcome of each file the page saved: "Saved <file> to Downloads" with Reveal, or why it failed. */
export function SavedFileNotice() {
  const notices = useSavedFileNotices((s) => s.notices);
  const dismiss = useSavedFileNotices((s) => s.dismiss);
  const [revealError, setRevealError] = useState<string | null>(null);
  if (notices.length === 0) return null;
  return (
    <div className="pointer-events-none fixed bottom-4 left-1/2 z-50 flex w-96 max-w-[calc(100vw-2rem)] -translate-x-1/2 flex-col gap-2" data-testid="saved-file-notices">
      {notices.map((n) => (
        <div
          key={n.id}
          role="status"
          data-testid="saved-file-notice"
          className={
            'pointer-events-auto flex items-start gap-3 rounded-xl border px-4 py-3 text-sm shadow-lg ' +
            (n.error
              ? 'border-red-500/30 bg-red-50 text-red-800 dark:bg-red-950 dark:text-red-200'
              : 'border-zinc-200 bg-white text-zinc-800 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100')
          }
        >
          <p className="min-w-0 flex-1 break-words">
            {n.error ? `Could not save ${n.fileName}: ${n.error}` : `Saved ${n.fileName} to Downloads`}
            {revealError && !n.error ? <span className="mt-1 block text-xs text-red-500">{revealError}</span> : null}
          </p>
          {n.path ? (
            <button
              type="button"
              onClick={() => {
                setRevealError(null);
                revealSavedFile(n.path!).catch((e: unknown) => setRevealError(e instanceof Error ? e.message : String(e)));
              }}
              className="shrink-0 text-xs font-semibold text-[var(--accent-text)] hover:underline"
            >
              Reveal
            </button>
          ) : null}
          <button
            type="button"
            aria-label="Dismiss"
            onClick={() => dismiss(n.id)}
            className="shrink-0 text-zinc-400 hover:text-zinc-600 dark:hover:text-zinc-200"
          >
            ×
          </button>
        </div>
      ))}
    </div>
  );
}
