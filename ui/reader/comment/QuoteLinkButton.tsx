import { useCallback, useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { formatRelativeTime } from '../../data/thread';
import type { QuotePreview } from './quotePreview';
import { TONES } from '../../core/theme/textTones';
import { countText } from '../../core/countText';

interface QuoteLinkButtonProps {
  postId: number;
  isDead?: boolean;
  onClick?: (postId: number) => void;
  resolvePreview?: (postId: number) => QuotePreview | null | undefined;
}

interface Anchor {
  left: number;
  top: number;
}

const CARD_WIDTH = 288;
const GAP = 4;

/** Where the card goes: under the link's left edge, kept inside the window sideways. */
function anchorOf(el: HTMLElement): Anchor {
  const r = el.getBoundingClientRect();
  const maxLeft = Math.max(0, window.innerWidth - CARD_WIDTH - 8);
  return { left: Math.min(Math.max(0, r.left), maxLeft), top: r.bottom + GAP };
}

/**
 * ">>123": a click hands the number to the caller; hovering or focusing it
 * shows the quoted post's card. The card is drawn in a layer over the page
 * (a portal positioned from the link), so a virtualised row around the link
 * can neither clip nor cover it.
 */
export function QuoteLinkButton({ postId, isDead, onClick, resolvePreview }: QuoteLinkButtonProps) {
  const ref = useRef<HTMLButtonElement>(null);
  const [anchor, setAnchor] = useState<Anchor | null>(null);
  const show = useCallback(() => {
    if (ref.current) setAnchor(anchorOf(ref.current));
  }, []);
  const hide = useCallback(() => setAnchor(null), []);
  const hovered = anchor !== null;

  // Follow the link while the page scrolls or the window resizes under the card.
  useEffect(() => {
    if (!hovered) return;
    const follow = () => {
      if (ref.current) setAnchor(anchorOf(ref.current));
    };
    window.addEventListener('scroll', follow, true);
    window.addEventListener('resize', follow);
    return () => {
      window.removeEventListener('scroll', follow, true);
      window.removeEventListener('resize', follow);
    };
  }, [hovered]);

  const preview = hovered && resolvePreview ? resolvePreview(postId) : null;
  return (
    <>
      <button
        ref={ref}
        type="button"
        data-quote={postId}
        className={`font-mono text-sm ${TONES.accent.text} hover:underline ${isDead ? 'line-through opacity-45' : ''}`}
        onClick={(e) => {
          e.stopPropagation();
          onClick?.(postId);
        }}
        onMouseEnter={show}
        onMouseLeave={hide}
        onFocus={show}
        onBlur={hide}
      >
        &gt;&gt;{postId}
      </button>
      {preview && anchor && typeof document !== 'undefined'
        ? createPortal(<QuotePreviewCard preview={preview} anchor={anchor} />, document.body)
        : null}
    </>
  );
}

// Opaque: the web view may draw no backdrop blur (with compositing off it draws none), and a see-through card
// over a thread's text leaves both unreadable.
function QuotePreviewCard({ preview, anchor }: { preview: QuotePreview; anchor: Anchor }) {
  return (
    <div
      role="tooltip"
      data-quote-preview={preview.postId}
      className="pointer-events-none fixed z-30 rounded-lg border border-zinc-200 bg-white p-3 text-sm shadow-xl dark:border-zinc-700 dark:bg-zinc-950"
      style={{ left: anchor.left, top: anchor.top, width: CARD_WIDTH }}
    >
      <div className={`flex flex-wrap items-center gap-x-2 gap-y-0.5 text-xs ${TONES.muted.text}`}>
        <span>
          No.<span className="font-mono">{preview.postId}</span>
        </span>
        {preview.posterId ? (
          <span>
            ID:<span className="font-mono">{preview.posterId}</span>
          </span>
        ) : null}
        {typeof preview.replyCount === 'number' ? <span>{countText(preview.replyCount, 'reply', 'replies')}</span> : null}
        {typeof preview.time === 'number' ? <span>{formatRelativeTime(preview.time)}</span> : null}
      </div>
      {preview.subject ? <div className={`mt-1 truncate font-semibold ${TONES.accent.text}`}>{preview.subject}</div> : null}
      <div className={`mt-1 line-clamp-4 break-words ${TONES.secondary.text}`}>{preview.snippet || '(no text)'}</div>
      {preview.name ? <div className={`mt-1 truncate text-xs ${TONES.muted.text}`}>{preview.name}</div> : null}
    </div>
  );
}
