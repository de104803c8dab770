import { memo } from 'react';
import type { CatalogThread } from '../../data/api';
import { truncate } from '../../data/thread';
import { threadPath } from '../../core/routes/paths';
import { cardComment, cardSubject } from '../cards/cardText';
import { openThreadCardMenu } from '../cards/threadCardMenu';
import { ThreadAnchor, prefetchCatalogThread } from '../cards/CardLink';

/** One line of the compact mode: counts, subject and the start of the comment. */
export const CompactThreadRow = memo(function CompactThreadRow({ thread, hidden = false }: { thread: CatalogThread; hidden?: boolean }) {
  const { op } = thread;
  const subject = cardSubject(op);
  return (
    <ThreadAnchor
      to={threadPath(thread.boardId, op.no)}
      data-testid="compact-row"
      data-thread={op.no}
      hidden={hidden || undefined}
      onMouseEnter={() => prefetchCatalogThread(thread)}
      onFocus={() => prefetchCatalogThread(thread)}
      onContextMenu={(e) => openThreadCardMenu(e, thread, { compact: true })}
      className="flex items-center gap-3 border-b border-zinc-200 px-2 py-1.5 text-sm hover:bg-zinc-100 dark:border-zinc-800 dark:hover:bg-zinc-900"
    >
      <span className="w-16 shrink-0 text-right font-mono text-[11px] text-zinc-500">
        R:{op.replies ?? 0} I:{op.images ?? 0}
      </span>
      {subject && <span className="shrink-0 font-medium text-[var(--accent-text)]">{truncate(subject, 40)}</span>}
      <span className="min-w-0 flex-1 truncate text-zinc-500">{truncate(cardComment(op), 100)}</span>
    </ThreadAnchor>
  );
});
