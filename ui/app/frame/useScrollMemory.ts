import { useEffect, useRef, type RefObject } from 'react';
import type { Location } from 'react-router';

// Remembers the main area's scroll offset per page (path and query) for the
// run, and brings it back on return when the setting asks for it. Board
// paths have panes of their own and are left alone.

const scrollPositions = new Map<string, number>();

export const scrollKey = (pathname: string, search: string) => pathname + search;
export const isBoardPath = (pathname: string) => pathname.startsWith('/board/');

export function useScrollMemory(mainRef: RefObject<HTMLElement | null>, location: Location, restoreNavigation: boolean) {
  const currentKey = useRef(scrollKey(location.pathname, location.search));
  const wasOnBoard = useRef(isBoardPath(location.pathname));
  const onBoard = isBoardPath(location.pathname);

  useEffect(() => {
    const main = mainRef.current;
    const leftBoard = wasOnBoard.current && !onBoard;
    wasOnBoard.current = onBoard;
    if (onBoard || !main) return;
    const key = scrollKey(location.pathname, location.search);
    // Back from a board to the page shown before it: that page's offset is
    // still the one tracked when it was left.
    if (key === currentKey.current && !leftBoard) return;
    // The tracked offset of the page left is kept: by now the main area holds
    // the new page and may already have been cut to its height.
    if (!scrollPositions.has(currentKey.current)) scrollPositions.set(currentKey.current, main.scrollTop);
    currentKey.current = key;
    const target = restoreNavigation ? (scrollPositions.get(key) ?? 0) : 0;
    const frame = requestAnimationFrame(() => {
      main.scrollTop = target;
    });
    return () => cancelAnimationFrame(frame);
  }, [location.pathname, location.search, onBoard, restoreNavigation, mainRef]);

  useEffect(() => {
    const main = mainRef.current;
    if (onBoard || !main) return;
    const onScroll = () => scrollPositions.set(currentKey.current, main.scrollTop);
    main.addEventListener('scroll', onScroll, { passive: true });
    return () => main.removeEventListener('scroll', onScroll);
  }, [onBoard, mainRef]);
}
