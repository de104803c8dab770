import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { createUpdateOperations, PROGRESS_EVENT } from '../../core/bridge/updateBridge';

const KEY = 'driftwell-updater-log-v1';

const offer = { rid: 3, currentVersion: '0.1.46', version: '0.1.47', date: null, body: null, rawJson: {} };

// The updater service, scripted at the command channel: check answers
// `checks` in turn; each install waits until the test settles it.
interface Install {
  rid: number;
  progress(event: string, data?: unknown): void;
  finish(): void;
  fail(message: string): void;
}
let checks: (() => unknown)[];
let installs: Install[];
const originalRelaunch = fakePlatform.relaunch;
// Fresh modules per test, so the log store loads from this test's store file.
let UpdateBanner: typeof import('./UpdateBanner').UpdateBanner;
let useUpdaterLogStore: typeof import('./updaterLogStore').useUpdaterLogStore;

/** Fresh banner modules for a build with or without an update key. */
async function loadBanner(updaterConfigured: boolean) {
  vi.resetModules();
  vi.doMock('../../core/buildConfig', async (original) => ({ ...(await original<object>()), updaterConfigured }));
  ({ UpdateBanner } = await import('./UpdateBanner'));
  ({ useUpdaterLogStore } = await import('./updaterLogStore'));
  await flushPlatform();
}

function scriptUpdater() {
  Object.assign(fakePlatform, createUpdateOperations(fakePlatform));
  fakePlatform.commands['updater|check'] = () => (checks.shift() ?? (() => null))();
  fakePlatform.commands['updater|download_and_install'] = (args) =>
    new Promise((resolve, reject) => {
      const channel = args!.onEvent as number;
      installs.push({
        rid: args!.rid as number,
        progress: (event, data) => fakePlatform.emit(PROGRESS_EVENT, { channel, event, data }),
        finish: () => resolve(null),
        fail: (message) => reject(new Error(message)),
      });
    });
}

const settle = () => act(() => flushPlatform());
const card = () => document.querySelector('[data-update-state]');
const messages = () => useUpdaterLogStore.getState().entries.map((e) => `${e.event}: ${e.message}`);
const click = (name: string) => act(async () => void fireEvent.click(screen.getByRole('button', { name })));

describe('update banner', () => {
  beforeEach(async () => {
    fakePlatform.reset();
    localStorage.clear();
    await loadBanner(true);
    checks = [];
    installs = [];
    scriptUpdater();
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    fakePlatform.relaunch = originalRelaunch;
    vi.restoreAllMocks();
    vi.doUnmock('../../core/buildConfig');
  });

  it('stays quiet in a build without an update key: no check, no card, no log entry', async () => {
    await loadBanner(false);
    checks.push(() => {
      throw new Error('updater is not configured: no public key');
    });
    render(<UpdateBanner />);
    await settle();
    expect(card()).toBeNull();
    expect(messages()).toEqual([]);
    expect(fakePlatform.invocations.filter((c) => c.command === 'updater|check')).toHaveLength(0);
  });

  it('shows nothing on the newest version and logs only the check', async () => {
    render(<UpdateBanner />);
    await settle();
    expect(card()).toBeNull();
    expect(messages()).toEqual(['check.start: Checking for updates.']);
    expect(fakePlatform.invocations.filter((c) => c.command === 'updater|check')).toHaveLength(1);
  });

  it('offers a newer version, downloads with progress and restarts into it once the log is saved', async () => {
    checks.push(() => offer);
    let savedAtRelaunch: string[] = [];
    fakePlatform.relaunch = async () => {
      fakePlatform.relaunches += 1;
      const saved = fakePlatform.storeFile().saved.get(KEY) as string;
      savedAtRelaunch = JSON.parse(saved).state.entries.map((e: { event: string }) => e.event);
    };
    render(<UpdateBanner />);
    await settle();
    expect(screen.getByText('Update 0.1.47 available')).toBeTruthy();
    expect(screen.getByText('Install now and restart when ready.')).toBeTruthy();

    await click('Update now');
    await settle();
    expect(card()!.getAttribute('data-update-state')).toBe('downloading');
    expect(screen.getByText('Starting download...')).toBeTruthy();
    expect(installs[0].rid).toBe(3);
    act(() => {
      installs[0].progress('Started', { contentLength: 200 });
      installs[0].progress('Progress', { chunkLength: 100 });
    });
    expect(screen.getByText('50%')).toBeTruthy();
    expect(screen.getByRole('progressbar').firstElementChild!.getAttribute('style')).toContain('width: 50%');

    installs[0].progress('Progress', { chunkLength: 100 });
    installs[0].finish();
    await settle();
    expect(fakePlatform.relaunches).toBe(1);
    expect(card()!.getAttribute('data-update-state')).toBe('restarting');
    expect(screen.getByText('Applying update...')).toBeTruthy();
    expect(savedAtRelaunch.slice(0, 2)).toEqual(['relaunch.start', 'install.done']);
    expect(messages()).toEqual([
      'relaunch.start: Restarting app to apply update.',
      'install.done: Update 0.1.47 installed.',
      'install.start: Downloading 0.1.47.',
      'check.available: Update 0.1.47 is available.',
      'check.start: Checking for updates.',
    ]);
  });

  it('turns a refused package into the error state, and Retry installs the same update again', async () => {
    checks.push(() => offer);
    render(<UpdateBanner />);
    await settle();
    await click('Update now');
    await settle();
    installs[0].fail('the update signature does not match the package');
    await settle();
    expect(screen.getByText('Update issue')).toBeTruthy();
    expect(screen.getByText('Update failed: the update signature does not match the package')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Repair' })).toBeTruthy();
    expect(messages()[0]).toBe('install.error: the update signature does not match the package');
    expect(fakePlatform.relaunches).toBe(0);

    await click('Retry');
    await settle();
    expect(installs).toHaveLength(2);
    expect(installs[1].rid).toBe(3);
    expect(screen.getByText('Starting download...')).toBeTruthy();
  });

  it('shows a failed check with Retry and Repair; Retry with nothing newer hides the card', async () => {
    checks.push(() => {
      throw new Error('could not read the update feed: connection refused');
    });
    render(<UpdateBanner />);
    await settle();
    expect(screen.getByText('Update failed: could not read the update feed: connection refused')).toBeTruthy();
    expect(messages()[0]).toBe('check.error: could not read the update feed: connection refused');
    expect(console.error).toHaveBeenCalledWith('[updater]', expect.any(Error));

    await click('Retry');
    await settle();
    expect(card()).toBeNull();
  });

  it('falls back to "Ready to restart" when the restart fails, and logs a second failure', async () => {
    checks.push(() => offer);
    fakePlatform.relaunch = async () => {
      throw new Error('restart refused');
    };
    render(<UpdateBanner />);
    await settle();
    await click('Update now');
    installs[0].finish();
    await settle();
    expect(screen.getByText('Ready to restart')).toBeTruthy();
    expect(messages()[0]).toBe('relaunch.error: Auto-restart failed. Please restart manually.');

    await click('Restart now');
    await settle();
    expect(screen.getByText('Ready to restart')).toBeTruthy();
    expect(messages().slice(0, 2)).toEqual([
      'relaunch.error: Restart failed. Please relaunch manually.',
      'relaunch.start: Restarting app to apply update.',
    ]);
  });

  it('keeps room for itself at the bottom of the frame while shown, and draws as one line in a short window', async () => {
    const room = () => document.documentElement.style.getPropertyValue('--update-notice-room');
    let short = false;
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: query.includes('max-height') && short, addEventListener() {}, removeEventListener() {} }));
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ height: 112 } as DOMRect);
    checks.push(() => offer);
    const { unmount } = render(<UpdateBanner />);
    await settle();
    expect(room()).toBe('136px');
    expect(card()!.hasAttribute('data-one-line')).toBe(false);
    await click('Dismiss');
    expect(room()).toBe('');
    unmount();

    short = true;
    checks.push(() => offer);
    render(<UpdateBanner />);
    await settle();
    expect(card()!.getAttribute('data-one-line')).toBe('true');
    // Title, text and the button in one row.
    const row = screen.getByRole('button', { name: 'Update now' }).parentElement!.parentElement!;
    expect(row.textContent).toContain('Update 0.1.47 available');
    expect(room()).not.toBe('');
    vi.unstubAllGlobals();
  });

  it('Dismiss hides the card; Repair resets the log, forgets the old copy and checks again', async () => {
    checks.push(() => offer);
    const first = render(<UpdateBanner />);
    await settle();
    await click('Dismiss');
    expect(card()).toBeNull();
    first.unmount();

    localStorage.setItem(KEY, '{"state":{"entries":[]},"version":0}');
    useUpdaterLogStore.getState().addEntry('error', 'install.error', 'old failure');
    // The next start: a failed check brings the card back in its error state.
    checks.push(() => {
      throw new Error('feed down');
    });
    checks.push(() => offer);
    render(<UpdateBanner />);
    await settle();
    expect(screen.getByText('Update failed: feed down')).toBeTruthy();
    await click('Repair');
    await settle();
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(messages()).toEqual([
      'check.available: Update 0.1.47 is available.',
      'check.start: Checking for updates.',
      'repair.run: Updater diagnostics reset.',
    ]);
    expect(screen.getByText('Update 0.1.47 available')).toBeTruthy();
  });
});
