import { Link } from 'react-router';
import { mediaReferrerPolicy } from '../../data/api';
import type { HistoryEntry } from '../../data/library';
import { prefetchImage, useProxiedImage } from '../../data/cache';
import { prefetchThreadData } from '../../data/thread';
import { threadPath } from '../../core/routes/paths';
import { countText } from '../../core/countText';

/** The thread read last, to go back to. */
export function ContinueReadingCard({ entry, blurNsfw = false }: { entry: HistoryEntry; blurNsfw?: boolean }) {
  const image = useProxiedImage(entry.thumbnail || null);
  const prefetch = () => {
    prefetchThreadData(entry.boardId, entry.threadNo);
    prefetchImage(entry.thumbnail);
  };
  return (
    <Link
      to={threadPath(entry.boardId, entry.threadNo)}
      data-testid="continue-reading"
      onMouseEnter={prefetch}
      onFocus={prefetch}
      className="flex items-center gap-3 rounded-xl border border-zinc-200 bg-white p-3 transition-[box-shadow,border-color] hover:border-[var(--accent)] hover:shadow-md dark:border-zinc-800 dark:bg-zinc-900"
    >
      {image.src && (
        <span className="relative h-14 w-14 shrink-0 overflow-hidden rounded-lg">
          <img src={image.src} referrerPolicy={mediaReferrerPolicy(image.src)} alt="" className={'h-full w-full object-cover' + (blurNsfw ? ' scale-110 blur-[24px]' : '')} />
          {blurNsfw && <span className="absolute inset-0 flex items-center justify-center text-[10px] font-bold text-white">NSFW</span>}
        </span>
      )}
      <span className="min-w-0 flex-1">
        <span className="block text-[10px] font-semibold tracking-wider text-[var(--accent-text)] uppercase">Continue Reading</span>
        <span className="block truncate text-sm font-medium text-zinc-800 dark:text-zinc-100">{entry.title || `Thread No.${entry.threadNo}`}</span>
        <span className="block text-xs text-zinc-500">
          /{entry.boardId}/ · {countText(entry.totalPosts, 'post')}
        </span>
      </span>
      <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true" className="h-4 w-4 shrink-0 text-zinc-400">
        <path d="M9 6l6 6-6 6" />
      </svg>
    </Link>
  );
}
