// Where the page's toast shows: bottom centre, above everything, in a live
// region that screen readers announce politely. The region stays in the
// document while empty, so a toast put into it is announced.
import { useToastStore } from '../toastStore';

export function ToastRegion() {
  const toast = useToastStore((s) => s.toast);
  const dismiss = useToastStore((s) => s.dismissToast);
  return (
    <div
      aria-live="polite"
      aria-atomic="true"
      data-testid="toast-region"
      className="pointer-events-none fixed inset-x-0 bottom-6 z-[70] flex justify-center px-4"
    >
      {toast ? (
        <div
          key={toast.id}
          role="status"
          data-testid="toast"
          className="pointer-events-auto flex max-w-[min(36rem,100%)] items-center gap-3 rounded-lg bg-zinc-900 px-4 py-2.5 text-sm text-zinc-50 shadow-lg ring-1 ring-white/10 dark:bg-zinc-100 dark:text-zinc-900 dark:ring-black/10"
        >
          <span className="min-w-0 flex-1 break-words" data-testid="toast-message">
            {toast.message}
          </span>
          {toast.action ? (
            <button
              type="button"
              data-testid="toast-action"
              className="shrink-0 rounded px-2 py-0.5 font-semibold ring-1 ring-current hover:bg-white/10 dark:hover:bg-black/10"
              onClick={() => {
                const run = toast.action?.run;
                dismiss(toast.id);
                run?.();
              }}
            >
              {toast.action.label}
            </button>
          ) : null}
          <button
            type="button"
            aria-label="Dismiss"
            title="Dismiss"
            className="shrink-0 rounded px-1 text-zinc-300 hover:text-white dark:text-zinc-600 dark:hover:text-black"
            onClick={() => dismiss(toast.id)}
          >
            ✕
          </button>
        </div>
      ) : null}
    </div>
  );
}
