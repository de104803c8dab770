import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { formatTimeSpent } from './formatTimeSpent';

const at = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h).getTime();

async function freshView() {
  vi.resetModules();
  const stats = await import('../../data/library');
  const view = await import('./StatsView');
  const { STATS_TICK_MS } = await import('../../data/library');
  await act(() => flushPlatform());
  return { store: stats.useStatsStore, StatsView: view.StatsView, TICK: STATS_TICK_MS };
}

/** The value next to a label inside the card with the given title. */
function figure(card: string, label: string): string {
  const section = screen.getByRole('heading', { name: card }).closest('section')!;
  return within(section).getByText(label).nextElementSibling!.textContent!;
}

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'] });
  vi.setSystemTime(at(2024, 3, 10));
});
afterEach(() => vi.useRealTimers());

describe('formatTimeSpent', () => {
  it.each([
    [-5, '0m'],
    [0, '0m'],
    [59, '0m'],
    [60, '1m'],
    [3599, '59m'],
    [3600, '1h 0m'],
    [3660, '1h 1m'],
    [90_000, '25h 0m'],
  ])('%d seconds read %s', (seconds, text) => {
    expect(formatTimeSpent(seconds)).toBe(text);
  });
});

describe('StatsView', () => {
  it('with tracking off shows only the notice; enabling starts a session and the tick makes today active', async () => {
    const { store, StatsView, TICK } = await freshView();
    render(<StatsView />);
    expect(screen.getByText('Session and browsing analytics are currently paused.')).toBeTruthy();
    expect(screen.queryByText('Today')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Enable Stats Tracking' }));
    expect(store.getState().trackingEnabled).toBe(true);
    for (const card of ['Today', 'This Week', 'All Time']) {
      expect([figure(card, 'Threads viewed'), figure(card, 'Boards visited'), figure(card, 'Time spent')]).toEqual(['0', '0', '0m']);
    }
    expect([figure('Streaks', 'Current streak'), figure('Streaks', 'Longest streak'), figure('Streaks', 'Total sessions')]).toEqual([
      '0 days',
      '0 days',
      '1',
    ]);
    expect(screen.getByText('No board activity yet')).toBeTruthy();

    act(() => {
      vi.advanceTimersByTime(TICK);
    });
    expect([figure('Streaks', 'Current streak'), figure('Streaks', 'Longest streak')]).toEqual(['1 day', '1 day']);
  });

  it('a running session of five hours counts four hours in every period', async () => {
    const { store, StatsView } = await freshView();
    store.setState({ trackingEnabled: true, daily: { '2024-03-04': { threadsViewed: 1, boardsVisited: ['g'], secondsSpent: 600 } }, totalSeconds: 600 });
    store.getState().startSession();
    vi.setSystemTime(at(2024, 3, 10, 17));
    render(<StatsView />);
    expect([figure('Today', 'Time spent'), figure('This Week', 'Time spent'), figure('All Time', 'Time spent')]).toEqual([
      '4h 0m',
      '4h 10m',
      '4h 10m',
    ]);
  });

  it('lists the eight most viewed boards with their rank; ties keep the order first counted', async () => {
    const { store, StatsView } = await freshView();
    store.setState({ trackingEnabled: true });
    for (const b of ['g', 'v', 'a', 'co', 'tv', 'x', 'k', 'fit', 'int']) store.getState().trackThreadView(b);
    store.getState().trackThreadView('int');
    render(<StatsView />);
    const rows = within(screen.getByTestId('top-boards')).getAllByRole('listitem').map((li) => li.textContent);
    expect(rows).toEqual(['1. /int/2 views', ...['g', 'v', 'a', 'co', 'tv', 'x', 'k'].map((b, i) => `${i + 2}. /${b}/1 views`)]);
    expect(figure('Today', 'Boards visited')).toBe('9');
  });

  it('"Reset stats" shows zeros at once and time accrues again from that moment', async () => {
    const { store, StatsView, TICK } = await freshView();
    store.getState().setTrackingEnabled(true);
    store.getState().trackThreadView('g');
    vi.setSystemTime(Date.now() + 600_000);
    render(<StatsView />);
    expect(figure('Today', 'Time spent')).toBe('10m');

    fireEvent.click(screen.getByRole('button', { name: 'Reset stats' }));
    expect([figure('Today', 'Threads viewed'), figure('Today', 'Time spent'), figure('All Time', 'Time spent')]).toEqual(['0', '0m', '0m']);
    expect(screen.getByText('No board activity yet')).toBeTruthy();
    for (let i = 0; i < 12; i++) {
      act(() => {
        vi.advanceTimersByTime(TICK);
      });
    }
    expect([figure('Today', 'Time spent'), figure('All Time', 'Time spent')]).toEqual(['2m', '2m']);
  });

  it('"Pause tracking" records the running session and shows the notice', async () => {
    const { store, StatsView } = await freshView();
    store.getState().setTrackingEnabled(true);
    vi.setSystemTime(Date.now() + 90_000);
    render(<StatsView />);
    fireEvent.click(screen.getByRole('button', { name: 'Pause tracking' }));
    expect([store.getState().trackingEnabled, store.getState().totalSeconds, store.getState().currentSessionStartedAt]).toEqual([
      false,
      90,
      null,
    ]);
    expect(screen.getByRole('button', { name: 'Enable Stats Tracking' })).toBeTruthy();
  });
});
