// The fraction of the thread list scrolled, kept outside React state: the
// list's scroll events write it at most once per animation frame, and only
// the thread map reads it (moving its band without a render), so scrolling
// renders nothing.

export interface ScrollProgress {
  get(): number;
  /** Schedules a reading for the next animation frame; later calls in the same frame join it. */
  schedule(read: () => number): void;
  /** Sets the value at once (a load puts it back to 0) and drops a pending reading. */
  reset(value?: number): void;
  subscribe(listener: () => void): () => void;
  dispose(): void;
}

export function createScrollProgress(): ScrollProgress {
  let value = 0;
  let frame: number | null = null;
  let pending: (() => number) | null = null;
  const listeners = new Set<() => void>();
  const set = (next: number) => {
    if (next === value) return;
    value = next;
    listeners.forEach((l) => l());
  };
  const cancel = () => {
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
    pending = null;
  };
  return {
    get: () => value,
    schedule(read) {
      pending = read;
      if (frame !== null) return;
      frame = requestAnimationFrame(() => {
        const reading = pending;
        frame = null;
        pending = null;
        if (reading) set(reading());
      });
    },
    reset(next = 0) {
      cancel();
      set(next);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    dispose: cancel,
  };
}
