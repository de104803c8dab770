import type { ReactNode } from 'react';
import { Link } from 'react-router';
import type { CatalogThread } from '../../data/imageboardTypes';
import { prefetchPostMedia, prefetchThreadData } from '../../data/prefetch';
import { threadPath } from '../../core/routes/paths';
import { openThreadCardMenu } from './threadCardMenu';

/** Fetches a card's thread and its OP's media ahead. */
export function prefetchCatalogThread(thread: CatalogThread): void {
  prefetchThreadData(thread.boardId, thread.op.no);
  prefetchPostMedia(thread.boardId, thread.op);
}

/** The whole card is a link to its thread; pointing at it fetches ahead, a right click opens its menu. */
export function CardLink({ thread, className, children }: { thread: CatalogThread; className: string; children: ReactNode }) {
  return (
    <Link
      to={threadPath(thread.boardId, thread.op.no)}
      data-testid="thread-card"
      data-thread={thread.op.no}
      className={'group ' + className}
      onMouseEnter={() => prefetchCatalogThread(thread)}
      onFocus={() => prefetchCatalogThread(thread)}
      onContextMenu={(e) => openThreadCardMenu(e, thread)}
    >
      {children}
    </Link>
  );
}

export const highlightRing = 'outline outline-2 outline-[color-mix(in_oklab,var(--accent)_25%,transparent)]';
