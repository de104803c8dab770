import type { AnchorHTMLAttributes, MouseEvent, ReactNode } from 'react';
import { useNavigate } from 'react-router';
import type { CatalogThread } from '../../data/api';
import { prefetchPostMedia, prefetchThreadData } from '../../data/thread';
import { threadPath } from '../../core/routes/paths';
import { openThreadCardMenu } from './threadCardMenu';

/** Fetches a card's thread and its OP's media ahead. */
export function prefetchCatalogThread(thread: CatalogThread): void {
  prefetchThreadData(thread.boardId, thread.op.no);
  prefetchPostMedia(thread.boardId, thread.op);
}

/**
 * A link to a thread that opens it inside the page on a plain primary click,
 * as the router's own link does, without following the page's location: a
 * catalog draws one per card, and a router link renders again on every
 * navigation (a thread opened beside the catalog would rebuild all of them).
 */
export function ThreadAnchor({ to, children, ...rest }: { to: string; children: ReactNode } & AnchorHTMLAttributes<HTMLAnchorElement>) {
  const navigate = useNavigate();
  const onClick = (e: MouseEvent<HTMLAnchorElement>) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey || e.ctrlKey || e.shiftKey) return;
    e.preventDefault();
    void navigate(to);
  };
  return (
    <a href={to} onClick={onClick} {...rest}>
      {children}
    </a>
  );
}

/** The whole card is a link to its thread; pointing at it fetches ahead, a right click opens its menu. A hidden card keeps its place in the list, not shown. */
export function CardLink({ thread, className, hidden, children }: { thread: CatalogThread; className: string; hidden?: boolean; children: ReactNode }) {
  return (
    <ThreadAnchor
      to={threadPath(thread.boardId, thread.op.no)}
      data-testid="thread-card"
      data-thread={thread.op.no}
      className={'group ' + className}
      hidden={hidden || undefined}
      onMouseEnter={() => prefetchCatalogThread(thread)}
      onFocus={() => prefetchCatalogThread(thread)}
      onContextMenu={(e) => openThreadCardMenu(e, thread)}
    >
      {children}
    </ThreadAnchor>
  );
}

export const highlightRing = 'outline outline-2 outline-[color-mix(in_oklab,var(--accent)_25%,transparent)]';
