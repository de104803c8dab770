import { act, render, screen } from '@testing-library/react';
import { MemoryRouter, useNavigate, type NavigateFunction } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RouteErrorBoundary } from './RouteErrorBoundary';

let failing = true;
function Page() {
  if (failing) throw new Error('page exploded');
  return <p>page drawn</p>;
}

describe('route error boundary', () => {
  let consoleError: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    failing = true;
    localStorage.clear();
    consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => consoleError.mockRestore());

  it.each([
    ['inside the frame', false],
    ['on its own, for the frame', true],
  ])('shows what its routes throw %s, and draws them again after a navigation', async (_where, standalone) => {
    let navigate: NavigateFunction = () => {};
    function Navigator() {
      navigate = useNavigate();
      return null;
    }
    render(
      <MemoryRouter initialEntries={['/bookmarks']}>
        <Navigator />
        <RouteErrorBoundary standalone={standalone}>
          <Page />
        </RouteErrorBoundary>
      </MemoryRouter>,
    );
    const alert = screen.getByTestId('route-error');
    expect(alert.textContent).toContain('page exploded');
    expect(alert.parentElement?.classList.contains('app-shell')).toBe(standalone);

    // Drawing again without a navigation keeps the error view.
    failing = false;
    expect(screen.queryByText('page drawn')).toBeNull();
    await act(async () => void navigate('/history'));
    expect(screen.getByText('page drawn')).toBeTruthy();
    expect(screen.queryByTestId('route-error')).toBeNull();
  });
});
