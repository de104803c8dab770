import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOAST_MS, useToastStore } from './toastStore';

describe('the toast store', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    useToastStore.getState().dismissToast();
    vi.useRealTimers();
  });
  const message = () => useToastStore.getState().toast?.message ?? null;

  it('shows one toast at a time: a new one replaces the old and gets its own full time', () => {
    const { showToast } = useToastStore.getState();
    showToast('first');
    vi.advanceTimersByTime(TOAST_MS - 100);
    showToast('second');
    expect(message()).toBe('second');
    vi.advanceTimersByTime(TOAST_MS - 100);
    expect(message()).toBe('second');
    vi.advanceTimersByTime(100);
    expect(message()).toBeNull();
  });

  it('the same message again restarts the time', () => {
    const { showToast } = useToastStore.getState();
    showToast('same');
    vi.advanceTimersByTime(TOAST_MS - 1);
    showToast('same');
    vi.advanceTimersByTime(TOAST_MS - 1);
    expect(message()).toBe('same');
  });

  it('dismissing by id leaves a newer toast alone', () => {
    const { showToast, dismissToast } = useToastStore.getState();
    showToast('old');
    const oldId = useToastStore.getState().toast!.id;
    showToast('new');
    dismissToast(oldId);
    expect(message()).toBe('new');
    dismissToast();
    expect(message()).toBeNull();
  });
});
