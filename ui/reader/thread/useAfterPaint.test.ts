import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAfterPaint } from './useAfterPaint';

describe('a value handed on after its frame has painted', () => {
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

  it('waits two frames, joins changes that come faster, and always ends on the last value', () => {
    const { result, rerender } = renderHook(({ v }) => useAfterPaint(v), { initialProps: { v: '' } });
    rerender({ v: 'k' });
    frame();
    expect(result.current).toBe('');
    rerender({ v: 'ke' });
    frame();
    expect(result.current).toBe('');
    frame();
    expect(result.current).toBe('ke');
    // Typed and taken back before it was handed on: nothing is waiting, the value stands.
    rerender({ v: 'key' });
    rerender({ v: 'ke' });
    frame();
    frame();
    expect(result.current).toBe('ke');
    expect(frames.size).toBe(0);
  });
});
