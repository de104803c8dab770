import { act, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, useNavigate, type NavigateFunction } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PageRoutes } from './pageRoutes';

vi.mock('../../library/lists/BookmarksView', () => ({
  BookmarksView: () => {
    throw new Error('bookmarks exploded');
  },
}));

// Lazy chunks are transformed on first import, which can take a while under a full run.
const slow = { timeout: 5000 };

function showAt(path: string) {
  let navigateTo: NavigateFunction = () => {};
  function Navigator() {
    navigateTo = useNavigate();
    return null;
  }
  render(
    <MemoryRouter initialEntries={[path]}>
      <Navigator />
      <PageRoutes />
    </MemoryRouter>,
  );
  return { navigate: (to: string) => act(async () => void navigateTo(to)) };
}

describe('routes inside the frame', () => {
  let consoleError: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    localStorage.clear();
    consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => consoleError.mockRestore());

  it('shows Home at /', async () => {
    showAt('/');
    const frame = screen.getByTestId('app-frame');
    expect(within(frame).getByTestId('home-view')).toBeTruthy();
    expect(await within(frame).findByRole('heading', { name: 'Boards' }, slow)).toBeTruthy();
  });

  it('shows the board layout with the thread inside it, after the loading skeleton', async () => {
    showAt('/board/g/thread/123');
    const board = screen.getByTestId('board-layout');
    expect(within(board).getByTestId('view-loading')).toBeTruthy();
    expect(await within(board).findByTestId('thread-view', {}, slow)).toBeTruthy();
    expect(screen.getByTestId('sidebar')).toBeTruthy();
  });

  it('loads a lazy page once: the skeleton only on the first visit', async () => {
    const router = showAt('/settings');
    expect(screen.getByTestId('view-loading')).toBeTruthy();
    expect(await screen.findByTestId('settings-view', {}, slow)).toBeTruthy();
    await router.navigate('/');
    await router.navigate('/settings');
    expect(screen.queryByTestId('view-loading')).toBeNull();
    expect(screen.getByTestId('settings-view')).toBeTruthy();
  });

  it('shows the not-found view inside the frame for a path no page has', () => {
    showAt('/nowhere');
    const frame = screen.getByTestId('app-frame');
    expect(within(frame).getByTestId('not-found').textContent).toContain('/nowhere');
    expect(within(frame).getByTestId('sidebar')).toBeTruthy();
  });

  it('shows a page that throws as an error view inside the frame and records it', async () => {
    const router = showAt('/bookmarks');
    const alert = await screen.findByTestId('route-error', {}, slow);
    expect(alert.textContent).toContain('bookmarks exploded');
    expect(screen.getByTestId('sidebar')).toBeTruthy();
    // The error view records the error from an effect, which may run after the view is found.
    const log = () => JSON.parse(localStorage.getItem('driftwell-runtime-errors-v1') ?? '[]');
    await waitFor(() => expect(log()).toHaveLength(1), slow);
    expect(log()[0]).toMatchObject({ message: 'bookmarks exploded', pathname: expect.any(String) });
    await router.navigate('/history');
    expect(await screen.findByRole('heading', { name: 'History' }, slow)).toBeTruthy();
    expect(screen.queryByTestId('route-error')).toBeNull();
  });
});
