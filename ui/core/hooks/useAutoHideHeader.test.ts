import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAutoHideHeader, type AutoHideHeaderOptions } from './useAutoHideHeader';

let clock = 0;

function setup(options?: AutoHideHeaderOptions) {
  clock = 1000;
  const hook = renderHook(() => useAutoHideHeader(options));
  /** Scrolls to each position in turn, `every` ms apart; returns the visibility after each step. */
  const scroll = (positions: number[], every = 16) =>
    positions.map((p) => {
      clock += every;
      act(() => hook.result.current.handleScrollTop(p));
      return hook.result.current.headerVisible;
    });
  return { hook, scroll };
}

const range = (from: number, to: number, step: number) =>
  Array.from({ length: Math.floor((to - from) / step) + 1 }, (_, i) => from + i * step);

describe('useAutoHideHeader', () => {
  beforeEach(() => {
    vi.spyOn(performance, 'now').mockImplementation(() => clock);
  });
  afterEach(() => vi.restoreAllMocks());

  it('hides at the first position beyond 120 px, then shows after 40 px back up', () => {
    const { scroll } = setup();
    clock += 500;
    const down = scroll(range(10, 140, 10));
    // 10..120 shown (distance passes 72 at 100 but 100..120 are not beyond 120), 130 hides.
    expect(down.indexOf(false)).toBe(range(10, 140, 10).indexOf(130));
    clock += 300; // past the cool-down
    const up = scroll(range(130, 90, -10)); // from 140
    // Direction "up" after 20 px (110), shown after 40 px (90).
    expect(up).toEqual([false, false, false, true, true]);
  });

  it('discards the distance scrolled during the cool-down after a toggle', () => {
    const { scroll } = setup();
    clock += 500;
    scroll([1000]); // a jump: resets the tracking
    expect(scroll(range(1010, 1080, 10)).at(-1)).toBe(false); // hidden at 1080
    // Straight back up, 10 px per 16 ms: the first 13 steps (208 ms) fall in the cool-down,
    // then 40 px more are needed.
    expect(scroll(range(1070, 800, -10)).indexOf(true)).toBe(13 + 3);
  });

  it.each<[string, AutoHideHeaderOptions, number[]]>([
    ['slow steps (1 px per 16 ms)', {}, range(25, 400, 1)],
    ['jumps of 180 px or more', {}, [100, 400, 800, 1200]],
    ['jitter below 0.5 px', { hideAfterDownPx: 40, minToggleVelocityPxPerMs: 0, minScrollTopToHide: 0 }, range(30, 130, 0.4)],
  ])('never hides on %s', (_name, options, positions) => {
    const { scroll } = setup(options);
    clock += 500;
    expect(scroll(positions).every(Boolean)).toBe(true);
  });

  it('shows a hidden header at once in the top zone, even inside the cool-down, and counts negative positions as 0', () => {
    const { scroll } = setup();
    clock += 500;
    scroll(range(10, 130, 10));
    expect(scroll([-30], 1)).toEqual([true]);
  });

  it('resetHeader shows the header at once and keeps its identity', () => {
    const { hook, scroll } = setup();
    const reset = hook.result.current.resetHeader;
    clock += 500;
    scroll(range(10, 130, 10));
    expect(hook.result.current.headerVisible).toBe(false);
    act(() => hook.result.current.resetHeader());
    expect(hook.result.current.headerVisible).toBe(true);
    expect(hook.result.current.resetHeader).toBe(reset);
    // Right after a reset, a step at the current position never hides the header.
    expect(scroll([130], 1)).toEqual([true]);
  });
});
