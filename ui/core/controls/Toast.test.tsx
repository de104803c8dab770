import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useToastStore } from '../toastStore';
import { ToastRegion } from './Toast';

describe('ToastRegion', () => {
  afterEach(() => act(() => useToastStore.getState().dismissToast()));

  it('is a polite live region that is there before any toast, so the first one is announced', () => {
    render(<ToastRegion />);
    const region = screen.getByTestId('toast-region');
    expect(region.getAttribute('aria-live')).toBe('polite');
    expect(screen.queryByTestId('toast')).toBeNull();
    act(() => useToastStore.getState().showToast('Post No.5 hidden'));
    expect(region.textContent).toContain('Post No.5 hidden');
  });

  it('its one action runs once and takes the toast down', () => {
    const run = vi.fn();
    render(<ToastRegion />);
    act(() => useToastStore.getState().showToast('Downloaded a.jpg', { label: 'Reveal', run }));
    fireEvent.click(screen.getByRole('button', { name: 'Reveal' }));
    expect(run).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId('toast')).toBeNull();
  });
});
