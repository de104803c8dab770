export const fieldClass =
  'rounded-lg border border-zinc-200 bg-white px-2 py-1.5 text-xs outline-none focus:ring-1 focus:ring-[var(--accent)] dark:border-zinc-700 dark:bg-zinc-900';
export const errorClass = 'mt-1 text-xs text-red-500';
