// Moving between a catalog's cards from the keyboard. With a card focused, j
// and k go to the next and previous card in the catalog's order, and the arrow
// keys to the card beside, above or below it as they are laid out (a grid, the
// gallery's columns, or one column). With no thread open and the focus on
// nothing in particular, j or an arrow down focuses the first card. The keys
// are taken before the thread reader's own j and k.
import { useEffect, type RefObject } from 'react';

export type CardMove = 'next' | 'prev' | 'left' | 'right' | 'up' | 'down';

export interface CardBox {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const KEY_MOVES: Record<string, CardMove> = {
  j: 'next',
  k: 'prev',
  ArrowRight: 'right',
  ArrowLeft: 'left',
  ArrowDown: 'down',
  ArrowUp: 'up',
};

/** The move a key press asks for, or null (a modifier held, or another key). */
export function cardMoveOf(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): CardMove | null {
  if (e.ctrlKey || e.metaKey || e.altKey || e.shiftKey) return null;
  return KEY_MOVES[e.key.length === 1 ? e.key.toLowerCase() : e.key] ?? null;
}

const centreX = (b: CardBox) => (b.left + b.right) / 2;
const centreY = (b: CardBox) => (b.top + b.bottom) / 2;
const overlapsX = (a: CardBox, b: CardBox) => a.left < b.right - 1 && b.left < a.right - 1;
const overlapsY = (a: CardBox, b: CardBox) => a.top < b.bottom - 1 && b.top < a.bottom - 1;

/**
 * The index of the card a move from `from` lands on, or null where there is
 * none (the first or last card, a grid's edge). `boxes` are in the catalog's
 * order. Up and down keep to the column when a card above or below overlaps
 * it, else take the nearest card in that direction; left and right take the
 * nearest card beside it on the same line.
 */
export function cardAfterMove(boxes: readonly CardBox[], from: number, move: CardMove): number | null {
  if (from < 0 || from >= boxes.length) return null;
  if (move === 'next') return from + 1 < boxes.length ? from + 1 : null;
  if (move === 'prev') return from > 0 ? from - 1 : null;
  const here = boxes[from];
  let best: number | null = null;
  let bestScore = Infinity;
  boxes.forEach((box, i) => {
    if (i === from) return;
    let score: number;
    if (move === 'left' || move === 'right') {
      const dx = move === 'right' ? centreX(box) - centreX(here) : centreX(here) - centreX(box);
      if (dx <= 1 || !overlapsY(box, here)) return;
      score = dx;
    } else {
      const below = move === 'down';
      const ahead = below ? box.top >= here.bottom - 1 : box.bottom <= here.top + 1;
      if (!ahead) return;
      const dy = below ? box.top - here.bottom : here.top - box.bottom;
      // The same column first, the nearest in it; else the nearest centre.
      score = overlapsX(box, here) ? dy : 1e6 + Math.hypot(centreX(box) - centreX(here), centreY(box) - centreY(here));
    }
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  });
  return best;
}

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.matches('input, textarea, select')) return true;
  return target.closest('[contenteditable="true"]') !== null;
}

/** The cards shown in `root`, in the catalog's order. */
function shownCards(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>('[data-testid=thread-card]')].filter((c) => !c.hidden && c.getClientRects().length > 0);
}

/**
 * The catalog's header lies over the top of its pane (and comes back into
 * view as the pane scrolls up): a card brought into view under it is scrolled
 * down past it, whether the header shows at this moment or not.
 */
function uncoverFromHeader(root: HTMLElement, card: HTMLElement): void {
  const header = root.querySelector<HTMLElement>('[data-testid=catalog-header]');
  if (!header) return;
  for (let el = root.parentElement; el; el = el.parentElement) {
    const overflow = getComputedStyle(el).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && el.scrollHeight > el.clientHeight) {
      const covered = el.getBoundingClientRect().top + header.offsetHeight + 8 - card.getBoundingClientRect().top;
      if (covered > 0) el.scrollTop -= covered;
      return;
    }
  }
}

/** Card movement in the catalog under `rootRef`; `threadOpen` leaves a key on nothing focused to the reader. */
export function useCatalogCardKeys(rootRef: RefObject<HTMLElement | null>, threadOpen: boolean): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const root = rootRef.current;
      const move = root ? cardMoveOf(e) : null;
      if (!root || !move || e.defaultPrevented || isEditable(e.target)) return;
      // An open menu or dialog has the keys (the sort menu's own arrows among them).
      const active = document.activeElement;
      const card = active instanceof HTMLElement ? active.closest<HTMLElement>('[data-testid=thread-card]') : null;
      let target: HTMLElement | null = null;
      if (card && root.contains(card)) {
        const cards = shownCards(root);
        const at = cards.indexOf(card);
        const next = cardAfterMove(cards.map((c) => c.getBoundingClientRect()), at, move);
        target = next === null ? card : cards[next];
      } else if (!threadOpen && (active === null || active === document.body) && (move === 'next' || move === 'down')) {
        target = shownCards(root)[0] ?? null;
        if (!target) return;
      } else return;
      e.preventDefault();
      e.stopPropagation();
      if (target !== active) {
        target.focus({ preventScroll: true });
        target.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        uncoverFromHeader(root, target);
      }
    };
    // Capture: before the reader's keys and before the pane scrolls by the arrow.
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [rootRef, threadOpen]);
}
