import { useLayoutEffect, useState } from 'react';

/**
 * Whether an element is narrower (or shorter) than a length given in rem, so
 * that the answer scales with the text, followed across resizes and
 * text-scale changes. Returns a ref callback for the element and the answer;
 * an element of no width is not laid out yet (jsdom) and counts as large
 * enough.
 */
export function useBoxSmallerThan(axis: 'width' | 'height', sizeRem: number): [(el: HTMLElement | null) => void, boolean] {
  const [el, setEl] = useState<HTMLElement | null>(null);
  const [smaller, setSmaller] = useState(false);
  useLayoutEffect(() => {
    if (!el) return;
    const measure = () => {
      const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
      const box = el.getBoundingClientRect();
      setSmaller(box.width > 0 && box[axis] < sizeRem * rem);
    };
    measure();
    if (typeof ResizeObserver !== 'function') return;
    // A new text scale changes the element's size (its text or rem lengths grow), so this hears of it too.
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [el, axis, sizeRem]);
  return [setEl, smaller];
}
