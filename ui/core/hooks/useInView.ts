import { useCallback, useEffect, useState } from 'react';

// Reports whether an element lies within (or near, by rootMargin) the
// visible area. `ref` is a callback ref, so an element attached after the
// first render (a conditional branch, a late list row) is observed as well.
//
// Every element watched with the same root, margin and thresholds shares one
// IntersectionObserver: Home's cards and the sidebar's icons are many, and an
// observer each costs memory and a callback each. The shared observer hands
// each entry to the listeners of its target and is dropped with its last element.

export interface InViewOptions {
  root?: Element | Document | null;
  rootMargin?: string;
  threshold?: number | number[];
}

const hasObserver = () => typeof window !== 'undefined' && typeof window.IntersectionObserver === 'function';

type Listener = (isIntersecting: boolean) => void;

interface SharedObserver {
  observer: IntersectionObserver;
  listeners: Map<Element, Set<Listener>>;
}

// Root (null for the viewport), then margin and thresholds, to the observer they share.
const shared = new Map<Element | Document | null, Map<string, SharedObserver>>();

function watch(element: Element, listener: Listener, root: Element | Document | null, rootMargin: string | undefined, thresholdKey: string) {
  let forRoot = shared.get(root);
  if (!forRoot) shared.set(root, (forRoot = new Map()));
  const key = `${rootMargin ?? ''}|${thresholdKey}`;
  let entry = forRoot.get(key);
  if (!entry) {
    const listeners = new Map<Element, Set<Listener>>();
    const observer = new IntersectionObserver(
      (entries) => {
        for (const e of entries) listeners.get(e.target)?.forEach((l) => l(e.isIntersecting));
      },
      { root, rootMargin, threshold: JSON.parse(thresholdKey) ?? undefined },
    );
    entry = { observer, listeners };
    forRoot.set(key, entry);
  }
  const { observer, listeners } = entry;
  let forElement = listeners.get(element);
  if (!forElement) {
    listeners.set(element, (forElement = new Set()));
    observer.observe(element);
  }
  forElement.add(listener);

  return () => {
    forElement.delete(listener);
    if (forElement.size > 0) return;
    listeners.delete(element);
    observer.unobserve(element);
    if (listeners.size > 0) return;
    observer.disconnect();
    forRoot.delete(key);
    if (forRoot.size === 0) shared.delete(root);
  };
}

export function useInView({ root, rootMargin, threshold }: InViewOptions = {}) {
  const [element, setElement] = useState<Element | null>(null);
  const [isVisible, setIsVisible] = useState(() => !hasObserver());
  const ref = useCallback((node: Element | null) => setElement(node), []);
  // The observer follows the values of the options, not a new options object per render.
  const thresholdKey = JSON.stringify(threshold ?? null);

  useEffect(() => {
    if (!element || !hasObserver()) return;
    return watch(element, setIsVisible, root ?? null, rootMargin, thresholdKey);
  }, [element, root, rootMargin, thresholdKey]);

  return { ref, isVisible };
}
