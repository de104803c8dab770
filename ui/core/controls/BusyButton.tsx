import type { ReactNode } from 'react';

/**
 * An accent button for an action that takes a while (Retry): while `busy` it
 * is disabled, shows a spinning ring and says `busyLabel`, so a press visibly
 * did something even when the answer is the same failure again.
 */
export function BusyButton({
  busy,
  busyLabel,
  onClick,
  className,
  children,
}: {
  busy: boolean;
  busyLabel: string;
  onClick: () => void;
  className?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={busy}
      aria-busy={busy || undefined}
      className={
        'inline-flex items-center justify-center gap-1.5 bg-[var(--accent)] font-semibold text-white ' +
        (busy ? 'cursor-progress opacity-80 ' : 'hover:opacity-90 ') +
        (className ?? '')
      }
    >
      {busy && <span aria-hidden="true" className="inline-block h-3 w-3 animate-spin rounded-full border-2 border-white/40 border-t-white" />}
      {busy ? busyLabel : children}
    </button>
  );
}
