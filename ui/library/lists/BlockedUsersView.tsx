import { useShallow } from 'zustand/react/shallow';
import { useBlockedUsersStore } from '../../data/library';
import { posterAvatarColor } from './posterAvatarColor';
import { countText } from '../../core/countText';

/** The date of a time in ms, in the numeric form of the user's locale (day, month, full year). */
export function blockedDate(ms: number): string {
  return new Date(ms).toLocaleDateString(undefined, { day: 'numeric', month: 'numeric', year: 'numeric' });
}

export function BlockedUsersView() {
  const { blocked, unblockUser, clearAll } = useBlockedUsersStore(
    useShallow((s) => ({ blocked: s.blocked, unblockUser: s.unblockUser, clearAll: s.clearAll })),
  );
  const n = blocked.length;
  return (
    <div className="mx-auto w-full max-w-[672px] p-6">
      <header className="mb-4 flex items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold text-zinc-900 dark:text-zinc-100">Blocked Users</h1>
          <p className="mt-0.5 text-xs text-zinc-500 dark:text-zinc-400">{countText(n, 'blocked user')}</p>
        </div>
        {n > 0 ? (
          <button
            type="button"
            onClick={clearAll}
            className="rounded-md px-2.5 py-1 text-sm font-medium text-red-600 hover:bg-red-500/10 dark:text-red-400"
          >
            Unblock All
          </button>
        ) : null}
      </header>
      {n === 0 ? (
        <div className="flex flex-col items-center py-16 text-center" data-testid="blocked-empty">
          <div className="text-5xl opacity-40" aria-hidden="true">
            🚫
          </div>
          <p className="mt-3 text-base font-medium text-zinc-700 dark:text-zinc-300">No blocked users</p>
          <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">
            On boards that show poster IDs, right-click a post and choose "Block Poster (ID)" to hide every post with that ID.
          </p>
        </div>
      ) : (
        <ul className="flex flex-col gap-2" data-testid="list-rows">
          {blocked.map((b) => (
            <li
              key={b.id}
              data-testid="list-row"
              className="flex items-center gap-3 rounded-xl border border-zinc-200 bg-white px-4 py-3 dark:border-zinc-800 dark:bg-zinc-900"
            >
              <span
                data-testid="poster-avatar"
                className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full text-xs font-bold text-white"
                style={{ backgroundColor: posterAvatarColor(b.id) }}
              >
                {Array.from(b.id).slice(0, 2).join('')}
              </span>
              <div className="min-w-0 flex-1">
                <div className="truncate font-mono text-sm text-zinc-900 dark:text-zinc-100">{b.id}</div>
                <div className="truncate text-xs text-zinc-500 dark:text-zinc-400">
                  /{b.boardId}/ · {blockedDate(b.blockedAt)}
                  {b.reason ? ` · ${b.reason}` : ''}
                </div>
              </div>
              <button
                type="button"
                onClick={() => unblockUser(b.id)}
                className="shrink-0 rounded-md bg-zinc-100 px-2.5 py-1 text-xs font-medium text-zinc-600 hover:bg-zinc-200 dark:bg-zinc-800 dark:text-zinc-300 dark:hover:bg-zinc-700"
              >
                Unblock
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
