import { act, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../../test/fakePlatform';
import { persistKeys } from '../../../core/persist/persistKeys';
import { createUpdateOperations } from '../../../core/bridge/updateBridge';
import { click, renderSettings, section, settle, statusLine, warmUp } from '../testing/renderSettings';

// Each test loads the page's modules afresh; a busy machine can take a while.
vi.setConfig({ testTimeout: 30_000 });
beforeAll(warmUp, 30_000);

afterEach(() => {
  vi.doUnmock('../../../core/buildConfig');
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const historyEntry = (threadNo: number) => ({ id: `g/${threadNo}`, boardId: 'g', threadNo, lastPostNo: threadNo, totalPosts: 1, timestamp: threadNo, thumbnail: null, title: 't', lastReadPostNo: threadNo });
const hidden = (postNo: number) => ({ boardId: 'g', postNo, threadNo: 1, hiddenAt: 1, snippet: '' });
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('data section', () => {
  it('shows the stored counts and clears history and hidden posts', async () => {
    const { history, hidden: hiddenStore } = await renderSettings({
      seed: {
        [persistKeys.history]: { entries: [historyEntry(1)] },
        [persistKeys.bookmarks]: { bookmarks: [{ id: 'g/1', boardId: 'g', threadNo: 1, postNo: 1, timestamp: 1, thumbnailUrl: null, postSnippet: '' }] },
        [persistKeys.hiddenPosts]: { hiddenPosts: [hidden(1), hidden(2)] },
      },
    });
    expect(screen.getByText('History (1 entry)')).toBeTruthy();
    expect(screen.getByText('Bookmarks (1)')).toBeTruthy();
    expect(screen.getByText('Manage in Bookmarks tab')).toBeTruthy();
    expect(screen.getByText('Hidden Posts (2)')).toBeTruthy();
    await click(button('Clear History'));
    await click(section('Data').getByRole('button', { name: 'Clear All' }));
    await settle();
    expect([history.getState().entries, hiddenStore.getState().hiddenPosts]).toEqual([[], []]);
    expect(screen.getByText('History (0 entries)')).toBeTruthy();
    expect(button('Clear History').disabled).toBe(false);
    expect((section('Data').getByRole('button', { name: 'Clear All' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('"Clear Cache" drops only the saved searches\' local copy and reloads, also when there is none', async () => {
    const { data } = await renderSettings();
    const reload = vi.spyOn(data.pageReload, 'run').mockImplementation(() => {});
    localStorage.setItem(persistKeys.filterWatcher, '{"state":{}}');
    localStorage.setItem('driftwell-device-id', 'keep');
    await click(button('Clear Cache'));
    expect(localStorage.getItem(persistKeys.filterWatcher)).toBeNull();
    expect(localStorage.getItem('driftwell-device-id')).toBe('keep');
    await click(button('Clear Cache'));
    expect(reload).toHaveBeenCalledTimes(2);
  });

  it('tracking starts a session and ticks the figures every 10 s until it is off; Reset Stats empties them', async () => {
    const { stats } = await renderSettings();
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    expect(button('Reset Stats').disabled).toBe(true);
    const summaries = vi.spyOn(stats.getState(), 'getSummary');
    await click(screen.getByRole('switch', { name: 'Stats Tracking' }));
    expect(stats.getState().currentSessionStartedAt).not.toBeNull();
    expect(button('Reset Stats').disabled).toBe(false);
    act(() => stats.getState().trackThreadView('g'));
    expect(screen.getByText('Stats (1 thread viewed)')).toBeTruthy();
    const before = summaries.mock.calls.length;
    act(() => void vi.advanceTimersByTime(10_000));
    act(() => void vi.advanceTimersByTime(10_000));
    expect(summaries.mock.calls.length - before).toBe(2);
    await click(button('Reset Stats'));
    expect(screen.getByText('Stats (0 threads viewed)')).toBeTruthy();
    // Tracking off ends the session: no more ticks.
    await click(screen.getByRole('switch', { name: 'Stats Tracking' }));
    const afterOff = summaries.mock.calls.length;
    act(() => void vi.advanceTimersByTime(30_000));
    expect(summaries.mock.calls.length).toBe(afterOff);
  });
});

describe('updater section', () => {
  const messages = (store: { getState(): { entries: { event: string; message: string }[] } }) =>
    store.getState().entries.map((e) => `${e.event}: ${e.message}`);
  const offer = { rid: 1, currentVersion: '0.1.46', version: '0.1.47', date: null, body: null, rawJson: {} };

  it.each([
    ['available', () => offer, 'Update 0.1.47 is available.', 'manual.available: Update 0.1.47 is available.'],
    ['none', () => null, 'No update available.', 'manual.none: No update available.'],
    [
      'failed',
      () => {
        throw new Error('feed answered 500');
      },
      'Update check failed: feed answered 500',
      'manual.error: feed answered 500',
    ],
  ])('"Check Now" with the feed %s reports and logs it, then clears the line after 4 s', async (_mode, answer, status, logged) => {
    const { updaterLog } = await renderSettings();
    Object.assign(fakePlatform, createUpdateOperations(fakePlatform));
    fakePlatform.commands['updater|check'] = answer;
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await click(button('Check Now'));
    await act(async () => {
      for (let i = 0; i < 5; i++) await Promise.resolve();
    });
    expect(statusLine('Updater')?.textContent).toBe(status);
    expect(messages(updaterLog).slice(0, 2)).toEqual([logged, 'manual.check: Manual update check requested.']);
    act(() => void vi.advanceTimersByTime(4000));
    expect(statusLine('Updater')).toBeNull();
    // Reporting only: the banner's install is not offered from here.
    expect(fakePlatform.invocations.some((c) => c.command === 'updater|download_and_install')).toBe(false);
  });

  it('says so in a build without an update channel, with "Check Now" off', async () => {
    await renderSettings({ updaterConfigured: false });
    expect(button('Check Now').disabled).toBe(true);
    expect(section('Updater').getByText(/This build has no update channel/)).toBeTruthy();
  });

  it('lists the newest 20 entries with the total, or "No diagnostics yet."; Clear Logs empties it', async () => {
    const entries = Array.from({ length: 35 }, (_, i) => ({ id: `upd_${i}`, timestamp: 1000 - i, level: 'info', event: 'check.start', message: `entry ${i}` }));
    const { updaterLog } = await renderSettings({ seed: { [persistKeys.updaterLog]: { entries } } });
    const panel = screen.getByTestId('updater-log');
    expect(panel.querySelectorAll('li')).toHaveLength(20);
    expect(panel.textContent).toContain('35');
    expect(panel.querySelector('li')!.textContent).toContain('[check.start] entry 0');
    await click(button('Clear Logs'));
    expect(updaterLog.getState().entries).toEqual([]);
    expect(screen.getByText('No diagnostics yet.')).toBeTruthy();
    expect(statusLine('Updater')?.textContent).toBe('Updater diagnostics cleared.');
  });

  it('"Repair & Relaunch" saves the cleared log with its entry before restarting; a failed restart is logged and shown', async () => {
    const { updaterLog } = await renderSettings({ seed: { [persistKeys.updaterLog]: { entries: [{ id: 'old', timestamp: 1, level: 'error', event: 'check.error', message: 'x' }] } } });
    let savedAtRestart: unknown = null;
    const relaunch = vi.spyOn(fakePlatform, 'relaunch').mockImplementation(async () => {
      savedAtRestart = JSON.parse(fakePlatform.storeFile().saved.get(persistKeys.updaterLog) as string).state.entries.map((e: { event: string }) => e.event);
    });
    await click(button('Repair & Relaunch'));
    await settle();
    expect(relaunch).toHaveBeenCalledTimes(1);
    expect(savedAtRestart).toEqual(['repair.run']);

    relaunch.mockRejectedValue(new Error('exec failed'));
    await click(button('Repair & Relaunch'));
    await settle();
    expect(messages(updaterLog)).toEqual(['relaunch.error: Restart failed: exec failed', 'repair.run: Updater repair requested from settings.']);
    expect(statusLine('Updater')?.textContent).toBe('Restart failed: exec failed');
  });
});
