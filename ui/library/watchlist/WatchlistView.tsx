// The watched threads with their unread counts. Opening the page starts a
// check; the rows follow the store as each batch of it lands.
import { useEffect } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { EmptyState } from '../../core/controls/EmptyState';
import { useWatchlistStore } from '../../data/library';
import { WatchlistRow } from './WatchlistRow';

export function WatchlistView() {
  const { threads, checkForUpdates, markSeen, removeThread } = useWatchlistStore(
    useShallow((s) => ({
      threads: s.threads,
      checkForUpdates: s.checkForUpdates,
      markSeen: s.markSeen,
      removeThread: s.removeThread,
    })),
  );

  useEffect(() => {
    void checkForUpdates();
  }, [checkForUpdates]);

  if (threads.length === 0) {
    return (
      <div className="flex min-h-full items-center justify-center">
        <EmptyState
          title="No watched threads"
          description="Watch a thread by clicking the eye icon in the thread header. You'll be notified of new replies."
        />
      </div>
    );
  }

  return (
    <div className="p-6">
      <header className="mb-4 flex items-center justify-between gap-3">
        <h1 className="text-2xl font-bold text-zinc-900 dark:text-zinc-100">Watchlist</h1>
        <button
          type="button"
          onClick={() => void checkForUpdates()}
          className="rounded-lg bg-[var(--accent)] px-3 py-1.5 text-sm font-semibold text-white shadow-sm hover:opacity-90"
        >
          Check for Updates
        </button>
      </header>
      <ul className="flex flex-col gap-2">
        {threads.map((t) => (
          <WatchlistRow key={t.id} entry={t} onOpen={() => markSeen(t.id)} onRemove={() => removeThread(t.id)} />
        ))}
      </ul>
    </div>
  );
}
