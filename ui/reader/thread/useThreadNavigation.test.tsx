import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Post } from '../../data/api';
import { useThreadNavigation, type NavigationInput } from './useThreadNavigation';

const posts: Post[] = [1, 2, 3, 4].map((no) => ({ no, resto: no === 1 ? 0 : 1 }));

function setup(over: Partial<NavigationInput> = {}) {
  const selected: (number | null)[] = [];
  const flashing: (number | null)[] = [];
  const scrollToIndex = vi.fn();
  const input: NavigationInput = {
    viewMode: 'normal',
    displayed: posts,
    selectedPostNo: null,
    firstUnreadNo: 3,
    replyMap: new Map(),
    quoteMap: new Map(),
    postIndex: new Map(posts.map((p) => [p.no, p])),
    rowIndex: new Map(posts.map((p, i) => [p.no, i])),
    virtual: false,
    virtualizerRef: { current: { scrollToIndex } },
    scrollRef: { current: document.getElementById('list') },
    reduceMotion: false,
    numberBoxOpen: false,
    closeNumberBox: vi.fn(),
    setSelectedPostNo: (no) => selected.push(no),
    setFlashingPostNo: (no) => flashing.push(no),
    ...over,
  };
  const hook = renderHook((props: NavigationInput) => useThreadNavigation(props), { initialProps: input });
  return { hook, input, selected, flashing, scrollToIndex };
}

const scrollIntoView = vi.fn();
beforeEach(() => {
  vi.useFakeTimers();
  scrollIntoView.mockClear();
  Element.prototype.scrollIntoView = scrollIntoView;
  const list = document.createElement('div');
  list.id = 'list';
  document.body.append(list);
  for (const p of posts) {
    const el = document.createElement('div');
    el.id = `p${p.no}`;
    list.append(el);
  }
});
afterEach(() => {
  cleanup();
  document.body.innerHTML = '';
  vi.useRealTimers();
});

const key = (k: string, init: KeyboardEventInit = {}, target: EventTarget = window) => {
  const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
};

describe('scrollToPost', () => {
  it("scrolls the post in the thread's own list, not an element of the same id before it (the catalog's list)", () => {
    const other = document.createElement('div');
    other.id = 'p2';
    document.body.prepend(other);
    const { hook } = setup();
    act(() => hook.result.current(2, 'start'));
    expect(scrollIntoView.mock.contexts.at(-1)).toBe(document.querySelector('#list > #p2'));
  });

  it('scrolls the post element into view smoothly, or at once under reduced motion, and selects and flashes it', () => {
    const { hook, selected, flashing } = setup();
    act(() => hook.result.current(2, 'start'));
    expect(scrollIntoView).toHaveBeenLastCalledWith({ block: 'start', behavior: 'smooth' });
    expect(selected).toEqual([2]);
    expect(flashing).toEqual([2]);

    const reduced = setup({ reduceMotion: true });
    act(() => reduced.hook.result.current(3));
    expect(scrollIntoView).toHaveBeenLastCalledWith({ block: 'center', behavior: 'auto' });
  });

  it('asks the virtualiser for the row in a virtualised list', () => {
    const { hook, scrollToIndex } = setup({ virtual: true });
    act(() => hook.result.current(4, 'end'));
    expect(scrollToIndex).toHaveBeenCalledWith(3, { align: 'end' });
    expect(scrollIntoView).not.toHaveBeenCalled();
  });

  it('does nothing for a number that is not a post of the thread', () => {
    const { hook, selected, flashing } = setup();
    act(() => hook.result.current(99));
    expect(scrollIntoView).not.toHaveBeenCalled();
    expect([selected, flashing]).toEqual([[], []]);
  });

  it('selects a post that is not listed without scrolling', () => {
    document.getElementById('p4')!.remove();
    const { hook, selected } = setup();
    act(() => hook.result.current(4));
    expect(scrollIntoView).not.toHaveBeenCalled();
    expect(selected).toEqual([4]);
  });

  it('gives each jump its own 2000 ms flash: a second jump cancels the first one’s timer', () => {
    const { hook, flashing } = setup();
    act(() => hook.result.current(1));
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    act(() => hook.result.current(2));
    act(() => {
      vi.advanceTimersByTime(1999);
    });
    expect(flashing).toEqual([1, 2]);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(flashing).toEqual([1, 2, null]);
    act(() => {
      vi.advanceTimersByTime(5000);
    });
    expect(flashing).toEqual([1, 2, null]);
  });

  it('clears a pending flash when the page goes away', () => {
    const { hook, flashing } = setup();
    act(() => hook.result.current(1));
    hook.unmount();
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(5000);
    expect(flashing).toEqual([1]);
  });
});

describe('reader keys on the window', () => {
  it('moves with j and k, prevents their default, and follows the latest selection', () => {
    const { hook, input, selected } = setup();
    const j = key('j');
    expect(j.defaultPrevented).toBe(true);
    expect(selected).toEqual([1]);
    hook.rerender({ ...input, selectedPostNo: 1 });
    act(() => void key('j'));
    hook.rerender({ ...input, selectedPostNo: 2 });
    act(() => void key('k'));
    expect(selected).toEqual([1, 2, 1]);
    act(() => void key('u'));
    expect(scrollIntoView).toHaveBeenLastCalledWith({ block: 'start', behavior: 'smooth' });
  });

  it('leaves a j typed in a text field alone', () => {
    const { selected } = setup();
    const field = document.body.appendChild(document.createElement('input'));
    const event = key('j', {}, field);
    expect(event.defaultPrevented).toBe(false);
    expect(selected).toEqual([]);
  });

  it('closes the open post-number box on Escape wherever the focus is, and leaves Escape alone otherwise', () => {
    const closed = setup({ numberBoxOpen: false });
    expect(key('Escape').defaultPrevented).toBe(false);
    expect(closed.input.closeNumberBox).not.toHaveBeenCalled();
    cleanup();

    const open = setup({ numberBoxOpen: true, viewMode: 'gallery' });
    const field = document.body.appendChild(document.createElement('textarea'));
    expect(key('Escape', {}, field).defaultPrevented).toBe(true);
    expect(open.input.closeNumberBox).toHaveBeenCalledTimes(1);
  });

  it('stops listening when the page goes away', () => {
    const { hook, selected } = setup();
    hook.unmount();
    expect(key('j').defaultPrevented).toBe(false);
    expect(selected).toEqual([]);
  });
});
