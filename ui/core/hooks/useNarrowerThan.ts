import { useLayoutEffect, useState } from 'react';

/**
 * Whether an element is narrower than a width given in rem (so that it scales
 * with the text), followed across resizes and text-scale changes. Returns a
 * ref callback for the element and the answer; an element not yet laid out
 * (width 0) counts as wide.
 */
export function useNarrowerThan(widthRem: number): [(el: HTMLElement | null) => void, boolean] {
  const [el, setEl] = useState<HTMLElement | null>(null);
  const [narrow, setNarrow] = useState(false);
  useLayoutEffect(() => {
    if (!el) return;
    const measure = () => {
      const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
      const width = el.getBoundingClientRect().width;
      setNarrow(width > 0 && width < widthRem * rem);
    };
    measure();
    if (typeof ResizeObserver !== 'function') return;
    // A new text scale changes the element's height (its text grows), so this hears of it too.
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [el, widthRem]);
  return [setEl, narrow];
}
