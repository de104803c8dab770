// The thread's search texts are made ahead, in short slices while the page is
// idle after a load, so that the first keystroke in the search only filters.
import { useEffect } from 'react';
import type { Post } from '../../data/api';
import { prepareSearchTexts } from './postList';

const START_AFTER_MS = 400;
const SLICE_MS = 4;
const BETWEEN_SLICES_MS = 20;

type IdleWindow = Window & { requestIdleCallback?: (cb: (d: { timeRemaining(): number }) => void, o?: { timeout: number }) => number; cancelIdleCallback?: (id: number) => void };

export function usePreparedSearchTexts(posts: readonly Post[]): void {
  useEffect(() => {
    if (posts.length === 0) return;
    const w = window as IdleWindow;
    let at = 0;
    let cancel = () => {};
    const slice = (budget: () => boolean) => {
      at = prepareSearchTexts(posts, at, budget);
      if (at < posts.length) next(BETWEEN_SLICES_MS);
    };
    const next = (delay: number) => {
      if (typeof w.requestIdleCallback === 'function') {
        const id = w.requestIdleCallback((d) => slice(() => d.timeRemaining() > 1), { timeout: 2000 });
        cancel = () => w.cancelIdleCallback?.(id);
        return;
      }
      const timer = window.setTimeout(() => {
        const end = performance.now() + SLICE_MS;
        slice(() => performance.now() < end);
      }, delay);
      cancel = () => window.clearTimeout(timer);
    };
    const start = window.setTimeout(() => next(0), START_AFTER_MS);
    return () => {
      window.clearTimeout(start);
      cancel();
    };
  }, [posts]);
}
