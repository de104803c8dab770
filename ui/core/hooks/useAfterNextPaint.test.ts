import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAfterNextPaint } from './useAfterNextPaint';

describe('a value handed on in the frame after the one that paints its change', () => {
  let frames: Map<number, FrameRequestCallback>;
  let nextId: number;
  const frame = () =>
    act(() => {
      const due = [...frames.values()];
      frames.clear();
      due.forEach((f) => f(0));
    });
  beforeEach(() => {
    frames = new Map();
    nextId = 1;
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => {
      frames.set(nextId, f);
      return nextId++;
    });
    vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
  });
  afterEach(() => vi.unstubAllGlobals());

  it('is handed on in the second frame, once a frame however fast it changes, and always ends on the last value', () => {
    const { result, rerender } = renderHook(({ v }) => useAfterNextPaint(v), { initialProps: { v: '' } });
    rerender({ v: 'k' });
    frame();
    expect(result.current).toBe('');
    // A change while one is waiting neither restarts the wait nor asks for another frame.
    rerender({ v: 'ke' });
    expect(frames.size).toBe(1);
    frame();
    expect(result.current).toBe('ke');
    expect(frames.size).toBe(0);
    // Typed and taken back before it was handed on: the value stands, nothing is left waiting.
    rerender({ v: 'key' });
    rerender({ v: 'ke' });
    frame();
    frame();
    expect(result.current).toBe('ke');
    expect(frames.size).toBe(0);
  });

  it('an unmount before the hand-off cancels it', () => {
    const { rerender, unmount } = renderHook(({ v }) => useAfterNextPaint(v), { initialProps: { v: 1 } });
    rerender({ v: 2 });
    frame();
    unmount();
    expect(frames.size).toBe(0);
  });
});
