import type { KeyboardEvent, MouseEvent } from 'react';
import { memo } from 'react';
import { useNavigate } from 'react-router';
import type { CatalogThread } from '../../data/api';
import { PostCard } from '../../reader';
import { catalogOpTexts } from '../../data/thread';
import { threadPath } from '../../core/routes/paths';
import { prefetchCatalogThread } from '../cards/CardLink';

/** The post card's own controls (media, buttons, links in the comment) keep their clicks. */
const OWN_CONTROLS = 'a, button, input, select, textarea, video, [role=button]';

/**
 * The list mode's row: the opening post as a full post card inside a link to
 * its thread. The card holds buttons and links of its own, which an anchor may
 * not contain, so the row is a link by role: a click that the card does not
 * handle, or Enter, opens the thread; a right click opens the card's post menu.
 */
export const ListThreadRow = memo(function ListThreadRow({ thread, blurNsfw, hidden = false }: { thread: CatalogThread; blurNsfw: boolean; hidden?: boolean }) {
  const { op, boardId } = thread;
  const navigate = useNavigate();
  const to = threadPath(boardId, op.no);
  // The search reads the opening post's texts: made as the row is drawn, not at the first keystroke.
  catalogOpTexts(op);
  const onClick = (e: MouseEvent<HTMLDivElement>) => {
    if (e.defaultPrevented || e.button !== 0) return;
    const control = (e.target as Element).closest?.(OWN_CONTROLS);
    if (control && e.currentTarget.contains(control)) return;
    // Selecting text in the card is not a click on it.
    if (window.getSelection?.()?.toString()) return;
    void navigate(to);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Enter' && e.target === e.currentTarget) void navigate(to);
  };
  return (
    <div
      role="link"
      tabIndex={0}
      data-testid="list-row"
      data-thread={op.no}
      hidden={hidden || undefined}
      data-href={to}
      aria-label={`/${boardId}/ Thread No.${op.no}`}
      onClick={onClick}
      onKeyDown={onKeyDown}
      onMouseEnter={() => prefetchCatalogThread(thread)}
      onFocus={(e) => e.target === e.currentTarget && prefetchCatalogThread(thread)}
      className="block cursor-pointer rounded-[14px] focus-visible:ring-2 focus-visible:ring-[var(--accent)]"
    >
      <PostCard post={op} boardId={boardId} isOp blurNsfw={blurNsfw} />
    </div>
  );
});
