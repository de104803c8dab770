import { Link } from 'react-router';
import { apiConfig } from '../../data/apiConfig';
import type { CatalogThread } from '../../data/imageboardTypes';
import { formatRelativeTime, truncate } from '../../data/textUtils';
import { useProxiedImage } from '../../data/useProxiedImage';
import { threadPath } from '../../shell/routes/paths';
import { useSettingsStore } from '../../shell/settings/settingsStore';
import { prefetchCatalogThread } from '../cards/CardLink';
import { cardComment, cardName, cardSubject, hasLiveMedia } from '../cards/cardText';

// The list mode's row. It draws the opening post in a simple form until the
// post component can take its place: the row stays the link around it.
export function ListThreadRow({ thread, blurNsfw }: { thread: CatalogThread; blurNsfw: boolean }) {
  const { op, boardId } = thread;
  const textOnlyMode = useSettingsStore((s) => s.textOnlyMode);
  const showThumb = !textOnlyMode && hasLiveMedia(op);
  const thumb = useProxiedImage(showThumb ? apiConfig.thumbnailUrl(boardId, op.tim!, op.archive_thumb_url) : null, { keepPrevious: false });
  const subject = cardSubject(op);
  const blurred = blurNsfw || op.spoiler === 1;
  return (
    <Link
      to={threadPath(boardId, op.no)}
      data-testid="list-row"
      data-thread={op.no}
      onMouseEnter={() => prefetchCatalogThread(thread)}
      onFocus={() => prefetchCatalogThread(thread)}
      className="flex gap-3 rounded-xl border border-zinc-200 bg-white p-3 hover:border-[color-mix(in_oklab,var(--accent)_40%,transparent)] dark:border-zinc-800 dark:bg-zinc-900"
    >
      {showThumb && (
        <span className="h-24 w-24 shrink-0 overflow-hidden rounded-lg bg-zinc-200 dark:bg-zinc-800">
          {thumb.src && <img src={thumb.src} alt="" loading="lazy" className={'h-full w-full object-cover' + (blurred ? ' scale-110 blur-[24px]' : '')} />}
        </span>
      )}
      <span className="flex min-w-0 flex-1 flex-col gap-1">
        <span className="flex flex-wrap items-baseline gap-2 text-xs text-zinc-500">
          <span className="font-semibold text-emerald-600 dark:text-emerald-400">{cardName(op)}</span>
          {op.time !== undefined && <span>{formatRelativeTime(op.time)}</span>}
          <span className="font-mono">No.{op.no}</span>
          <span>
            {op.replies ?? 0} replies · {op.images ?? 0} images
          </span>
        </span>
        {subject && <span className="text-sm font-semibold text-zinc-800 dark:text-zinc-100">{subject}</span>}
        <span className="line-clamp-4 text-sm whitespace-pre-line text-zinc-600 dark:text-zinc-300">{truncate(cardComment(op), 600)}</span>
      </span>
    </Link>
  );
}
