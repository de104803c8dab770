import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MIN_GAP_MS, REST_MS, installPageRestCollection, installRestCollection } from './restCollection';

describe('a hint to collect once the page is at rest after work', () => {
  let root: HTMLDivElement;
  let hint: ReturnType<typeof vi.fn<() => void>>;
  let remove: () => void;
  beforeEach(() => {
    vi.useFakeTimers();
    root = document.createElement('div');
    document.body.append(root);
    hint = vi.fn();
    remove = installRestCollection({ hint, root, now: () => Date.now() });
  });
  afterEach(() => {
    remove();
    root.remove();
    vi.useRealTimers();
  });
  const change = async () => {
    root.append(document.createElement('p'));
    await Promise.resolve();
  };
  const scroll = () => window.dispatchEvent(new Event('scroll'));

  it('hints once after the start has rested, and not again while nothing changes', async () => {
    await vi.advanceTimersByTimeAsync(REST_MS - 1);
    expect(hint).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(hint).toHaveBeenCalledTimes(1);
    scroll();
    await vi.advanceTimersByTimeAsync(MIN_GAP_MS * 3);
    expect(hint).toHaveBeenCalledTimes(1);
  });

  it('waits for rest after the last change and the last input', async () => {
    await vi.advanceTimersByTimeAsync(1500);
    await change();
    await vi.advanceTimersByTimeAsync(1500);
    scroll();
    await vi.advanceTimersByTimeAsync(REST_MS - 1);
    expect(hint).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(hint).toHaveBeenCalledTimes(1);
  });

  it('hints again after new work, but not sooner than the gap after the last hint', async () => {
    await vi.advanceTimersByTimeAsync(REST_MS);
    expect(hint).toHaveBeenCalledTimes(1);
    await change();
    await vi.advanceTimersByTimeAsync(MIN_GAP_MS - 1);
    expect(hint).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(hint).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(MIN_GAP_MS);
    await change();
    await vi.advanceTimersByTimeAsync(REST_MS);
    expect(hint).toHaveBeenCalledTimes(3);
  });

  it('watches nothing once removed', async () => {
    remove();
    await change();
    await vi.advanceTimersByTimeAsync(MIN_GAP_MS * 2);
    expect(hint).not.toHaveBeenCalled();
  });
});

describe('in the page', () => {
  afterEach(() => {
    delete window.__DW_BULK__;
    vi.useRealTimers();
  });

  it('hints through the extension where it has the call, and watches nothing where it does not', async () => {
    vi.useFakeTimers();
    window.__DW_BULK__ = { readBody: () => {} };
    const without = installPageRestCollection();
    const collectGarbage = vi.fn();
    window.__DW_BULK__ = { readBody: () => {}, collectGarbage };
    const withIt = installPageRestCollection();
    await vi.advanceTimersByTimeAsync(REST_MS + 10);
    expect(collectGarbage).toHaveBeenCalledTimes(1);
    without();
    withIt();
  });
});
