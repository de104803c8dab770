import { usePersistenceStatus } from '../../core/persist/persistenceStatus';

/** Tells the user when stored data could not be loaded or saved in this run. */
export function StorageNotice() {
  const problems = usePersistenceStatus((s) => s.problems);
  const dismissed = usePersistenceStatus((s) => s.dismissed);
  const dismiss = usePersistenceStatus((s) => s.dismiss);
  if (dismissed || problems.length === 0) return null;
  const loadFailed = problems.some((p) => p.kind === 'load');
  const recovered = problems.some((p) => p.kind === 'recovered');
  const text = loadFailed
    ? 'Saved data could not be loaded, so defaults are in use and changes will not be kept this session.'
    : recovered
      ? 'Saved data was damaged and has been set aside; the app started with defaults.'
      : 'Some changes could not be saved.';
  return (
    <div
      role="alert"
      data-testid="storage-notice"
      className="mx-4 mt-3 flex items-start gap-3 rounded-xl border border-amber-500/30 bg-amber-500/10 px-4 py-2.5 text-sm text-amber-800 dark:text-amber-200"
    >
      <div className="min-w-0 flex-1">
        <p className="font-medium">{text}</p>
        <p className="mt-0.5 truncate text-xs opacity-80" title={problems[0].message}>
          {problems[0].message}
        </p>
      </div>
      <button type="button" onClick={dismiss} className="shrink-0 text-xs font-semibold hover:underline">
        Dismiss
      </button>
    </div>
  );
}
