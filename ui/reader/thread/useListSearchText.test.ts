import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useThreadStore } from '../../data/thread';
import { useListSearchText } from './useListSearchText';

describe("the thread list's search text", () => {
  let frames: Map<number, FrameRequestCallback>;
  let nextId: number;
  const frame = () =>
    act(() => {
      const due = [...frames.values()];
      frames.clear();
      due.forEach((f) => f(0));
    });
  const type = (text: string) => act(() => useThreadStore.getState().setSearchText(text));
  beforeEach(() => {
    useThreadStore.setState({ searchText: '' });
    frames = new Map();
    nextId = 1;
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => {
      frames.set(nextId, f);
      return nextId++;
    });
    vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
  });
  afterEach(() => vi.unstubAllGlobals());

  it('is taken up in the second frame after a keystroke, once a frame however fast the typing, and ends on the last text', () => {
    const { result } = renderHook(() => useListSearchText());
    type('k');
    frame();
    expect(result.current).toBe('');
    // A keystroke while one waits neither restarts the wait nor asks for another frame.
    type('ke');
    expect(frames.size).toBe(1);
    frame();
    expect(result.current).toBe('ke');
    expect(frames.size).toBe(0);
    // Typed and taken back before it was taken up: the text stands, nothing is left waiting.
    type('ket');
    type('ke');
    frame();
    frame();
    expect(result.current).toBe('ke');
    expect(frames.size).toBe(0);
  });

  it('starts from the text in the store, and an unmount before the hand-off cancels it', () => {
    useThreadStore.setState({ searchText: 'kettle' });
    const { result, unmount } = renderHook(() => useListSearchText());
    expect(result.current).toBe('kettle');
    type('kettl');
    frame();
    unmount();
    expect(frames.size).toBe(0);
  });
});
