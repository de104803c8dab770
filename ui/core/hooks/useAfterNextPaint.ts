// A store's value handed on in the frame after the one that paints its
// change. The component that reads it does not render at the change itself:
// only what reads the store directly does (a search field's text), so the
// change's own frame lays out and paints that alone. The value is handed on
// in the next frame's animation callbacks, either at once (`sync`: what follows
// it, a grid shown or hidden, is rendered there and laid out and painted in
// that frame) or as a transition (`transition`: a long list is built between
// frames, a newer change sets that work aside, and the list ends on the latest
// value). Changes that come faster than that are joined: one hand-off a frame
// at most, always of the latest value.
import { startTransition, useEffect, useState } from 'react';
import { flushSync } from 'react-dom';

/** What the hook needs of a store (a zustand store has it). */
export interface WatchedStore<S> {
  getState(): S;
  subscribe(listener: (state: S, previous: S) => void): () => void;
}

export function useStoreValueAfterNextPaint<S, T>(store: WatchedStore<S>, select: (state: S) => T, handOn: 'sync' | 'transition'): T {
  const [handed, setHanded] = useState(() => select(store.getState()));
  useEffect(() => {
    let frame: number | null = null;
    const hand = () => {
      frame = null;
      const latest = select(store.getState());
      if (handOn === 'sync') flushSync(() => setHanded(() => latest));
      else startTransition(() => setHanded(() => latest));
    };
    // Asked for in the change's own task, so that the first frame waited for is the one that paints it.
    const schedule = () => {
      if (frame === null) frame = requestAnimationFrame(() => (frame = requestAnimationFrame(hand)));
    };
    const unsubscribe = store.subscribe((s, prev) => {
      if (!Object.is(select(s), select(prev))) schedule();
    });
    // A change between the first render and this subscription.
    if (!Object.is(select(store.getState()), handed)) schedule();
    return () => {
      unsubscribe();
      if (frame !== null) cancelAnimationFrame(frame);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- subscribed once per store: every later value comes through the subscription
  }, [store]);
  return handed;
}
