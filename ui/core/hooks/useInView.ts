import { useCallback, useEffect, useState } from 'react';

// Reports whether an element lies within (or near, by rootMargin) the
// visible area. `ref` is a callback ref, so an element attached after the
// first render (a conditional branch, a late list row) is observed as well.

export interface InViewOptions {
  root?: Element | Document | null;
  rootMargin?: string;
  threshold?: number | number[];
}

const hasObserver = () => typeof window !== 'undefined' && typeof window.IntersectionObserver === 'function';

export function useInView({ root, rootMargin, threshold }: InViewOptions = {}) {
  const [element, setElement] = useState<Element | null>(null);
  const [isVisible, setIsVisible] = useState(() => !hasObserver());
  const ref = useCallback((node: Element | null) => setElement(node), []);
  // The observer follows the values of the options, not a new options object per render.
  const thresholdKey = JSON.stringify(threshold ?? null);

  useEffect(() => {
    if (!element || !hasObserver()) return;
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) setIsVisible(entry.isIntersecting);
      },
      { root, rootMargin, threshold: JSON.parse(thresholdKey) ?? undefined },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [element, root, rootMargin, thresholdKey]);

  return { ref, isVisible };
}
