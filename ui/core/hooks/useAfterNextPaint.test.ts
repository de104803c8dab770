import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { useStoreValueAfterNextPaint } from './useAfterNextPaint';

describe.each(['sync', 'transition'] as const)("a store's value handed on in the frame after the one that paints its change (%s)", (handOn) => {
  let frames: Map<number, FrameRequestCallback>;
  let nextId: number;
  const frame = () =>
    act(() => {
      const due = [...frames.values()];
      frames.clear();
      due.forEach((f) => f(0));
    });
  const store = createStore(() => ({ text: '', other: 0 }));
  const set = (text: string) => act(() => store.setState({ text }));
  const text = (s: { text: string }) => s.text;
  beforeEach(() => {
    store.setState({ text: '', other: 0 });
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
    let renders = 0;
    const { result } = renderHook(() => {
      renders++;
      return useStoreValueAfterNextPaint(store, text, handOn);
    });
    const before = renders;
    set('k');
    // The change itself renders nothing that reads the handed value.
    expect(renders).toBe(before);
    frame();
    expect(result.current).toBe('');
    // A change while one is waiting neither restarts the wait nor asks for another frame.
    set('ke');
    expect(frames.size).toBe(1);
    frame();
    expect(result.current).toBe('ke');
    expect(frames.size).toBe(0);
    // Typed and taken back before it was handed on: the value stands, nothing is left waiting.
    set('key');
    set('ke');
    frame();
    frame();
    expect(result.current).toBe('ke');
    expect(frames.size).toBe(0);
    // A change of another part of the store asks for no frame.
    act(() => store.setState({ other: 1 }));
    expect(frames.size).toBe(0);
  });

  it('starts from the store, and an unmount before the hand-off cancels it', () => {
    store.setState({ text: 'kettle' });
    const { result, unmount } = renderHook(() => useStoreValueAfterNextPaint(store, text, handOn));
    expect(result.current).toBe('kettle');
    set('kettl');
    frame();
    unmount();
    expect(frames.size).toBe(0);
  });
});
