// The thread page's one jump to a post, and the reader keys over the window.
import { useCallback, useEffect, useRef, type RefObject } from 'react';
import { FLASH_MS, readerKey, type Align, type ReaderKeyState } from './navigation';

export interface RowScroller {
  scrollToIndex(index: number, options: { align: Align }): void;
}

export interface NavigationInput extends ReaderKeyState {
  /** Post number to its row, for the virtualised list. */
  rowIndex: ReadonlyMap<number, number>;
  virtual: boolean;
  virtualizerRef: RefObject<RowScroller | null>;
  /** The element that scrolls the posts: a post is looked up inside it, since the catalog's list beside it can show the same opening post. */
  scrollRef: RefObject<HTMLElement | null>;
  reduceMotion: boolean;
  numberBoxOpen: boolean;
  closeNumberBox(): void;
  setSelectedPostNo(no: number | null): void;
  setFlashingPostNo(no: number | null): void;
}

export type ScrollToPost = (no: number, align?: Align) => void;

export function useThreadNavigation(input: NavigationInput): ScrollToPost {
  const latest = useRef(input);
  latest.current = input;
  const flashTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (flashTimer.current !== null) clearTimeout(flashTimer.current);
      flashTimer.current = null;
    },
    [],
  );

  const scrollToPost = useCallback<ScrollToPost>((no, align = 'center') => {
    const now = latest.current;
    if (!now.postIndex.has(no)) return;
    const index = now.rowIndex.get(no);
    if (now.virtual && index !== undefined && now.virtualizerRef.current) now.virtualizerRef.current.scrollToIndex(index, { align });
    else now.scrollRef.current?.querySelector(`[id="p${no}"]`)?.scrollIntoView({ block: align, behavior: now.reduceMotion ? 'auto' : 'smooth' });
    now.setSelectedPostNo(no);
    now.setFlashingPostNo(no);
    // One timer per jump: a later jump cancels the earlier one's, so its post flashes the full time.
    if (flashTimer.current !== null) clearTimeout(flashTimer.current);
    flashTimer.current = setTimeout(() => {
      flashTimer.current = null;
      latest.current.setFlashingPostNo(null);
    }, FLASH_MS);
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const now = latest.current;
      if (e.key === 'Escape') {
        if (!now.numberBoxOpen) return;
        e.preventDefault();
        now.closeNumberBox();
        return;
      }
      const answer = readerKey(e, now);
      if (!answer.handled) return;
      e.preventDefault();
      if (answer.jump) scrollToPost(answer.jump.no, answer.jump.align);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [scrollToPost]);

  return scrollToPost;
}
