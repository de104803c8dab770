// The pieces every Settings section is built from: the titled section, the
// one-line setting row, the on/off switch, a shortcut line, the status line
// and the small buttons.
import type { ReactNode } from 'react';

export function SettingsSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="mb-8" aria-label={title} data-settings-section={title}>
      <h2 className="mb-3 text-sm font-semibold uppercase tracking-wider text-zinc-400">{title}</h2>
      <div className="flex flex-col gap-3">{children}</div>
    </section>
  );
}

export function SettingRow({ label, children }: { label: ReactNode; children?: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4 rounded-xl border border-zinc-200 px-4 py-3 dark:border-zinc-800">
      <span className="text-sm">{label}</span>
      {children}
    </div>
  );
}

export function ToggleSwitch({ checked, onChange, label }: { checked: boolean; onChange: (next: boolean) => void; label?: string }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      onClick={() => onChange(!checked)}
      className={`relative h-6 w-11 shrink-0 rounded-full transition-colors duration-150 ${
        checked ? 'bg-[var(--accent)]' : 'bg-zinc-300 dark:bg-zinc-700'
      }`}
    >
      <span
        aria-hidden
        className={`absolute top-0.5 h-5 w-5 rounded-full bg-white shadow-sm transition-[left] duration-150 ${checked ? 'left-[1.375rem]' : 'left-0.5'}`}
      />
    </button>
  );
}

/** A setting row whose control is a switch named after the row. */
export function ToggleRow({ label, checked, onChange }: { label: string; checked: boolean; onChange: (next: boolean) => void }) {
  return (
    <SettingRow label={label}>
      <ToggleSwitch checked={checked} onChange={onChange} label={label} />
    </SettingRow>
  );
}

export function ShortcutRow({ keys, action }: { keys: string; action: string }) {
  return (
    <div className="flex items-center justify-between">
      <span className="text-zinc-500">{action}</span>
      <kbd className="rounded-lg bg-zinc-100 px-2 py-0.5 font-mono text-xs dark:bg-zinc-800">{keys}</kbd>
    </div>
  );
}

/** Whether an outcome line reports something done or something that failed or was refused. */
export type StatusTone = 'success' | 'error';

export interface StatusMessage {
  text: string;
  tone: StatusTone;
}

// A failure is announced at once (an alert); a success is a polite status.
const toneLook: Record<StatusTone, { role: 'status' | 'alert'; className: string }> = {
  success: { role: 'status', className: 'bg-green-500/10 text-green-600 dark:text-green-400' },
  error: { role: 'alert', className: 'bg-red-500/10 text-red-600 dark:text-red-400' },
};

/** One section's outcome line, shown only while there is a text, green for a success and red for a failure. */
export function StatusLine({ message }: { message: StatusMessage | null }) {
  if (!message?.text) return null;
  const { role, className } = toneLook[message.tone];
  return (
    <p role={role} className={`rounded-lg px-4 py-2 text-xs ${className}`}>
      {message.text}
    </p>
  );
}

export function Description({ children }: { children: ReactNode }) {
  return <p className="text-xs text-zinc-400">{children}</p>;
}

const buttonBase = 'shrink-0 whitespace-nowrap rounded-lg px-3 py-1.5 text-xs disabled:cursor-not-allowed disabled:opacity-50';

export const buttonStyles = {
  accent: `${buttonBase} font-medium bg-[var(--accent)] text-white hover:opacity-90`,
  grey: `${buttonBase} font-medium bg-zinc-100 text-zinc-600 hover:bg-zinc-200 dark:bg-zinc-800 dark:text-zinc-300 dark:hover:bg-zinc-700`,
  /** The sync and backup sections' grey: dimmer text in the dark look. */
  quietGrey: `${buttonBase} font-medium bg-zinc-100 text-zinc-600 hover:bg-zinc-200 dark:bg-zinc-800 dark:text-zinc-400 dark:hover:bg-zinc-700`,
  red: `${buttonBase} bg-red-500/10 text-red-500 hover:bg-red-500/20`,
  orange: `${buttonBase} font-medium bg-orange-500/10 text-orange-500 hover:bg-orange-500/20`,
} as const;
