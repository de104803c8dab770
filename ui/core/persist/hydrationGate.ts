// Holds the changes a persisted store is asked for before its stored value
// has loaded, and runs them in order once it has (or has failed to load).
// The persistence layer would otherwise lay fields changed early over the
// stored ones: one bookmark added during start-up would replace every stored
// bookmark. Reads before the load answer from the defaults.
import type { Hydration } from './persistedStore';

export interface HydrationGate {
  /** Runs the change now when the store has loaded, else once it has. */
  run(change: () => void): void;
  /** Ties the gate to its store; called once, right after the store is made. */
  attach(hydration: Hydration): void;
}

export function createHydrationGate(): HydrationGate {
  let hydration: Hydration | null = null;
  const waiting: (() => void)[] = [];
  const drain = () => {
    while (waiting.length > 0) waiting.shift()!();
  };
  return {
    run(change) {
      if (hydration && hydration.phase() !== 'pending' && waiting.length === 0) change();
      else waiting.push(change);
    },
    attach(h) {
      hydration = h;
      void h.settled.then(drain);
    },
  };
}
