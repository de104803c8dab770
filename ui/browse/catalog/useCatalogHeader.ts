import { useEffect, useRef, useState } from 'react';
import { useAutoHideHeader } from '../../shell/hooks/useAutoHideHeader';

const autoHide = {
  hideAfterDownPx: 124,
  showAfterUpPx: 76,
  minScrollTopToHide: 168,
  forceShowTopPx: 36,
  toggleCooldownMs: 340,
  scrollDeltaEpsilon: 1.2,
  ignoreLargeDeltaPx: 140,
};

/** The header's auto-hide over the scrolling pane, and its measured height. */
export function useCatalogHeader(scroller: HTMLElement | null, boardId: string) {
  const { headerVisible, handleScrollTop, resetHeader } = useAutoHideHeader(autoHide);
  const headerRef = useRef<HTMLDivElement>(null);
  const [headerHeight, setHeaderHeight] = useState(0);

  useEffect(() => {
    if (!scroller) return;
    const onScroll = () => handleScrollTop(scroller.scrollTop);
    scroller.addEventListener('scroll', onScroll, { passive: true });
    return () => scroller.removeEventListener('scroll', onScroll);
  }, [scroller, handleScrollTop]);

  useEffect(() => {
    resetHeader();
    handleScrollTop(scroller?.scrollTop ?? 0);
  }, [boardId, scroller, resetHeader, handleScrollTop]);

  useEffect(() => {
    const el = headerRef.current;
    if (!el) return;
    const measure = () => setHeaderHeight(el.getBoundingClientRect().height);
    measure();
    if (typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  return { headerRef, headerHeight, headerVisible };
}
