import { Link } from 'react-router';
import type { WatchlistEntry } from '../../data/library';
import { unreadCount } from '../../data/library';
import { formatRelativeTime } from '../../data/thread';
import { ListPicture, PictureTile } from '../lists/ListPicture';
import { RowRemoveButton } from '../lists/glyphs';
import { seconds, threadPath } from '../lists/threadPath';
import { countText } from '../../core/countText';

export function WatchlistRow({ entry, onOpen, onRemove }: { entry: WatchlistEntry; onOpen: () => void; onRemove: () => void }) {
  const unread = unreadCount(entry);
  return (
    <li
      data-testid="watchlist-row"
      className="group flex items-center gap-3 rounded-xl border border-zinc-200 bg-white p-3 transition-shadow hover:shadow-md dark:border-zinc-800 dark:bg-zinc-900"
    >
      <Link to={threadPath(entry.boardId, entry.threadNo)} onClick={onOpen} className="flex min-w-0 flex-1 items-center gap-3">
        {entry.thumbnail ? <ListPicture url={entry.thumbnail} /> : <PictureTile />}
        <span className="min-w-0 flex-1">
          <span className="flex min-w-0 items-center gap-2">
            <span className="truncate text-sm font-medium text-zinc-900 dark:text-zinc-100">
              {entry.title || `Thread No.${entry.threadNo}`}
            </span>
            {entry.archived === true ? (
              <span className="shrink-0 rounded bg-zinc-200 px-1.5 py-0.5 text-[10px] font-semibold text-zinc-600 dark:bg-zinc-700 dark:text-zinc-300">
                ARCHIVED
              </span>
            ) : null}
          </span>
          <span className="mt-0.5 flex items-center gap-1.5 text-xs text-zinc-500 dark:text-zinc-400">
            <span className="font-mono text-[var(--accent-text)]">/{entry.boardId}/</span>
            <span>{countText(entry.currentReplyCount, 'post')}</span>
            <span>·</span>
            <span>Checked {formatRelativeTime(seconds(entry.lastCheckedAt))}</span>
          </span>
        </span>
      </Link>
      {unread > 0 ? (
        <span
          data-testid="unread-badge"
          className="flex h-6 min-w-6 shrink-0 items-center justify-center rounded-full bg-[var(--accent)] px-2 text-xs font-bold text-white"
        >
          {unread}
        </span>
      ) : null}
      <RowRemoveButton title="Stop watching" onClick={onRemove} />
    </li>
  );
}
