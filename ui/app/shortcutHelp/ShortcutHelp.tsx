import { useUiStore } from '../../core/uiStore';
import { shortcutHelpGroups } from './shortcutHelpGroups';

/** The "Keyboard Shortcuts" reference card. */
export function ShortcutHelp() {
  const isOpen = useUiStore((s) => s.isShortcutHelpOpen);
  const close = useUiStore((s) => s.closeShortcutHelp);
  if (!isOpen) return null;
  return (
    <div
      data-testid="shortcut-help"
      className="fixed inset-0 z-[170] flex items-center justify-center bg-black/45 p-4 backdrop-blur-sm"
      onClick={(e) => e.target === e.currentTarget && close()}
    >
      <div
        role="dialog"
        aria-label="Keyboard Shortcuts"
        className="w-full max-w-[42rem] rounded-2xl border border-zinc-200 bg-white p-5 shadow-2xl dark:border-zinc-800 dark:bg-zinc-900"
      >
        <div className="mb-4 flex items-start justify-between gap-4">
          <div>
            <h2 className="text-base font-semibold">Keyboard Shortcuts</h2>
            <p className="mt-0.5 text-xs text-zinc-500">
              Tip: use <span className="font-mono">Ctrl/Cmd + /</span> to reopen this anytime.
            </p>
          </div>
          <button
            type="button"
            onClick={close}
            className="rounded-lg border border-zinc-200 px-2.5 py-1 text-xs text-zinc-600 hover:bg-zinc-100 dark:border-zinc-700 dark:text-zinc-300 dark:hover:bg-zinc-800"
          >
            Close
          </button>
        </div>
        <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
          {shortcutHelpGroups.map((group) => (
            <section key={group.title} className="rounded-xl border border-zinc-200 p-3 dark:border-zinc-800">
              <h3 className="mb-2 text-[11px] font-semibold tracking-wide text-zinc-500 uppercase">{group.title}</h3>
              <ul className="space-y-1.5">
                {group.rows.map((row) => (
                  <li key={`${group.title}:${row.keys}`} className="flex items-center justify-between gap-2 text-xs">
                    <kbd className="shrink-0 rounded border border-zinc-300 bg-zinc-100 px-1.5 py-0.5 font-mono text-[10px] dark:border-zinc-700 dark:bg-zinc-800">
                      {row.keys}
                    </kbd>
                    <span className="text-right text-zinc-600 dark:text-zinc-400">{row.action}</span>
                  </li>
                ))}
              </ul>
            </section>
          ))}
        </div>
      </div>
    </div>
  );
}
