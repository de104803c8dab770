import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useAutoHideHeader, type AutoHideHeaderOptions } from './useAutoHideHeader';

// A view's header laid over its scrolling pane: it hides and shows with the
// pane's scrolling, shows again whenever `resetKey` changes (a new board, a
// new load), and reports its own height so the pane can make room for it.
export function useScrollerHeader(scroller: HTMLElement | null, resetKey: unknown, options: AutoHideHeaderOptions) {
  const { headerVisible, handleScrollTop, resetHeader } = useAutoHideHeader(options);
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
  }, [resetKey, scroller, resetHeader, handleScrollTop]);

  // Measured before the first paint, so the pane never shows its content under the header.
  useLayoutEffect(() => {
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
