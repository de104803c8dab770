import { BubbleGlyph, WarningGlyph } from './glyphs';
import { BusyButton } from './BusyButton';

export interface EmptyStateProps {
  title: string;
  description?: string;
  /** A second, smaller line under the description: the technical cause of a failure. */
  detail?: string;
  actionLabel?: string;
  onAction?: () => void;
  /** The action is under way: its button is disabled and says `busyLabel`. */
  busy?: boolean;
  busyLabel?: string;
  tone?: 'default' | 'muted' | 'error';
}

/**
 * A view's empty, error or muted placeholder. Its margins follow the room it
 * is given, not the window: in a narrow pane beside others the text keeps
 * the width it needs.
 */
export function EmptyState({ title, description, detail, actionLabel, onAction, busy = false, busyLabel = 'Retrying…', tone = 'default' }: EmptyStateProps) {
  const error = tone === 'error';
  return (
    <div className="@container w-full">
      <div className="flex items-center justify-center p-3 @sm:p-6 @3xl:p-10">
        <div className="w-full max-w-xl rounded-2xl border border-zinc-200/80 bg-white/90 p-4 text-center shadow-sm @sm:p-7 dark:border-zinc-800/80 dark:bg-zinc-900/80">
          <div
            className={
              'mx-auto mb-3 flex h-12 w-12 items-center justify-center rounded-2xl ' +
              (error
                ? 'bg-red-500/10 text-red-500'
                : 'bg-[color-mix(in_oklab,var(--accent)_10%,transparent)] text-[var(--accent-text)]')
            }
          >
            {error ? <WarningGlyph className="h-6 w-6" /> : <BubbleGlyph className="h-6 w-6" />}
          </div>
          <h2 className={'text-lg font-semibold ' + (error ? 'text-red-500' : 'text-zinc-800 dark:text-zinc-200')}>
            {title}
          </h2>
          {description ? (
            <p className="mx-auto mt-2 max-w-md text-sm text-zinc-500 dark:text-zinc-400">{description}</p>
          ) : null}
          {detail ? (
            <p className="mx-auto mt-1.5 max-w-md break-words text-xs text-zinc-400 dark:text-zinc-500" data-testid="empty-state-detail">
              {detail}
            </p>
          ) : null}
          {actionLabel && onAction ? (
            <BusyButton busy={busy} busyLabel={busyLabel} onClick={onAction} className="mt-4 rounded-lg px-4 py-2 text-sm shadow-sm">
              {actionLabel}
            </BusyButton>
          ) : null}
        </div>
      </div>
    </div>
  );
}
