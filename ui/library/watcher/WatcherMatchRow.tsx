import { Link } from 'react-router';
import { mediaReferrerPolicy } from '../../data/api';
import { useProxiedImage } from '../../data/cache';
import { formatRelativeTime } from '../../data/thread';
import type { WatcherMatch } from '../../data/filters';
import { seconds, threadPath } from '../lists/threadPath';

function MatchThumbnail({ url }: { url: string }) {
  const { src } = useProxiedImage(url);
  if (!src) return null;
  return <img src={src} referrerPolicy={mediaReferrerPolicy(src)} alt="" loading="lazy" decoding="async" className="h-10 w-10 shrink-0 rounded object-cover" />;
}

/** One match: a link to its thread that marks it seen when followed. */
export function WatcherMatchRow({ match, label, onOpen }: { match: WatcherMatch; label?: string; onOpen: () => void }) {
  const line = match.subject || match.snippet;
  return (
    <li>
      <Link
        to={threadPath(match.boardId, match.threadNo)}
        onClick={onOpen}
        data-testid="watcher-match"
        className={
          'flex items-center gap-3 rounded-lg border p-3 transition-shadow hover:shadow-md ' +
          (match.seen
            ? 'border-zinc-200 bg-white dark:border-zinc-800 dark:bg-zinc-900'
            : 'border-[color-mix(in_oklab,var(--accent)_40%,transparent)] bg-[color-mix(in_oklab,var(--accent)_8%,transparent)]')
        }
      >
        {match.thumbnailUrl ? <MatchThumbnail url={match.thumbnailUrl} /> : null}
        <span className="min-w-0 flex-1">
          <span className="flex min-w-0 flex-wrap items-center gap-2 text-sm">
            <span className="font-mono text-[var(--accent-text)]">/{match.boardId}/</span>
            <span className="text-zinc-700 dark:text-zinc-300">No.{match.threadNo}</span>
            {label !== undefined ? (
              <span className="max-w-[12rem] truncate rounded bg-zinc-100 px-1.5 py-0.5 font-mono text-[11px] text-zinc-600 dark:bg-zinc-800 dark:text-zinc-300">
                {label}
              </span>
            ) : null}
            {!match.seen ? (
              <span className="rounded bg-[var(--accent)] px-1.5 py-0.5 text-[10px] font-bold text-white">NEW</span>
            ) : null}
          </span>
          {line ? <span className="mt-0.5 block truncate text-xs text-zinc-500 dark:text-zinc-400">{line}</span> : null}
        </span>
        <span className="shrink-0 text-xs text-zinc-400">{formatRelativeTime(seconds(match.matchedAt))}</span>
      </Link>
    </li>
  );
}
