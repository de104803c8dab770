import { useEffect, useLayoutEffect, useState, type RefObject } from 'react';

/** The custom property the frame keeps free at its bottom for the update card. */
export const NOTICE_ROOM_PROPERTY = '--update-notice-room';
/** The custom property holding the sidebar's width: the card stays beside it. */
export const SIDEBAR_ROOM_PROPERTY = '--sidebar-room';
// The card sits 1rem above the window's edge; half a rem more keeps it off the content.
const EDGE_AND_GAP_PX = 24;
/** Windows at most this tall get the one-line card. */
const SHORT_WINDOW = '(max-height: 720px)';

/**
 * While the card is on screen, the frame keeps a strip at its bottom as tall
 * as the card (and its margin), so nothing the user needs sits beneath it.
 */
export function useNoticeRoom(card: RefObject<HTMLElement | null>, shown: boolean): void {
  useLayoutEffect(() => {
    const root = document.documentElement.style;
    const element = card.current;
    if (!shown || !element) {
      root.removeProperty(NOTICE_ROOM_PROPERTY);
      return;
    }
    const measure = () => root.setProperty(NOTICE_ROOM_PROPERTY, `${Math.ceil(element.getBoundingClientRect().height) + EDGE_AND_GAP_PX}px`);
    measure();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    return () => {
      observer?.disconnect();
      root.removeProperty(NOTICE_ROOM_PROPERTY);
    };
  }, [card, shown]);
}

/** Whether the window is short enough for the one-line card. */
export function useShortWindow(): boolean {
  const query = () => (typeof window.matchMedia === 'function' ? window.matchMedia(SHORT_WINDOW) : null);
  const [short, setShort] = useState(() => query()?.matches ?? false);
  useEffect(() => {
    const list = query();
    if (!list) return;
    const onChange = () => setShort(list.matches);
    list.addEventListener('change', onChange);
    onChange();
    return () => list.removeEventListener('change', onChange);
  }, []);
  return short;
}
