// The layout the history, bookmark and hidden-post pages share: a title with
// an optional clear-all button, then one row per entry or the empty state.
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { EmptyState } from '../../core/controls/EmptyState';
import { formatRelativeTime } from '../../data/thread';
import { ListPicture } from './ListPicture';
import { seconds, threadPath } from './threadPath';

export interface PersonalListPageProps {
  title: string;
  count: number;
  clearLabel?: string;
  onClear?: () => void;
  emptyTitle: string;
  emptyDescription: string;
  children: ReactNode;
}

export function PersonalListPage({ title, count, clearLabel, onClear, emptyTitle, emptyDescription, children }: PersonalListPageProps) {
  return (
    <div className="mx-auto w-full max-w-[768px] p-6">
      <header className="mb-4 flex items-center justify-between gap-3">
        <h1 className="text-2xl font-bold text-zinc-900 dark:text-zinc-100">{title}</h1>
        {count > 0 && clearLabel && onClear ? (
          <button
            type="button"
            onClick={onClear}
            className="rounded-md bg-red-500/10 px-2.5 py-1 text-xs font-medium text-red-600 hover:bg-red-500/20 dark:text-red-400"
          >
            {clearLabel}
          </button>
        ) : null}
      </header>
      {count === 0 ? (
        <EmptyState title={emptyTitle} description={emptyDescription} />
      ) : (
        <ul className="flex flex-col gap-2" data-testid="list-rows">
          {children}
        </ul>
      )}
    </div>
  );
}

export interface ListRowProps {
  boardId: string;
  threadNo: number;
  /** The detail line's item after the board: "<n> posts" or "No.<n>". */
  detail: string;
  /** Milliseconds. */
  time: number;
  text?: string;
  textMuted?: boolean;
  pictureUrl?: string;
  action: ReactNode;
}

export function ListRow({ boardId, threadNo, detail, time, text, textMuted, pictureUrl, action }: ListRowProps) {
  return (
    <li
      className="group flex items-center gap-3 rounded-xl border border-zinc-200 bg-white p-3 dark:border-zinc-800 dark:bg-zinc-900"
      data-testid="list-row"
    >
      {pictureUrl ? <ListPicture url={pictureUrl} /> : null}
      <Link to={threadPath(boardId, threadNo)} className="min-w-0 flex-1">
        <span className="flex items-center gap-2 text-xs">
          <span className="font-mono text-[var(--accent-text)]">/{boardId}/</span>
          <span className="text-zinc-500 dark:text-zinc-400">{detail}</span>
          <span className="text-zinc-500 dark:text-zinc-400">{formatRelativeTime(seconds(time))}</span>
        </span>
        {text ? (
          <span
            className={
              'mt-0.5 block truncate text-sm ' +
              (textMuted ? 'text-zinc-500 dark:text-zinc-400' : 'text-zinc-900 dark:text-zinc-100')
            }
          >
            {text}
          </span>
        ) : null}
      </Link>
      {action}
    </li>
  );
}
