import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import type { UpdaterLogEntry } from './updaterLogStore';

const KEY = 'driftwell-updater-log-v1';

async function freshStore(loaded = true) {
  vi.resetModules();
  const mod = await import('./updaterLogStore');
  if (loaded) await flushPlatform();
  return mod;
}

const stored = (entries: Partial<UpdaterLogEntry>[]) => JSON.stringify({ state: { entries }, version: 0 });
const savedEntries = (): UpdaterLogEntry[] => JSON.parse(fakePlatform.storeFile().saved.get(KEY) as string).state.entries;

describe('updater log', () => {
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(2_000_000);
  });

  it('puts entries first with an upd_ id, keeps 200 and saves them as the envelope', async () => {
    const { useUpdaterLogStore: store } = await freshStore();
    for (let i = 0; i < 201; i++) store.getState().addEntry('info', 'check.start', `entry ${i}`);
    await flushPlatform();
    const { entries } = store.getState();
    expect(entries).toHaveLength(200);
    expect(entries[0]).toMatchObject({ level: 'info', event: 'check.start', message: 'entry 200', timestamp: 2_000_000 });
    expect(entries.at(-1)!.message).toBe('entry 1');
    expect(entries[0].id).toMatch(/^upd_[0-9a-z]+_[0-9a-z]{1,6}$/);
    expect(entries[0].id.split('_')[1]).toBe((2_000_000).toString(36));
    expect(savedEntries().map((e) => e.message)).toEqual(entries.map((e) => e.message));
  });

  it('merges an entry written before the stored log loaded with the stored entries, newest first', async () => {
    fakePlatform.seed(KEY, stored([{ id: 'upd_old_1', timestamp: 1_000, level: 'success', event: 'install.done', message: 'Update 0.1.46 installed.' }]));
    const { useUpdaterLogStore: store } = await freshStore(false);
    store.getState().addEntry('info', 'check.start', 'Checking for updates.');
    await flushPlatform();
    const want = ['Checking for updates.', 'Update 0.1.46 installed.'];
    expect(store.getState().entries.map((e) => e.message)).toEqual(want);
    expect(savedEntries().map((e) => e.message)).toEqual(want);
  });

  it('keeps the list in memory when nothing is stored, and a clear before the load drops the stored entries', async () => {
    const first = await freshStore(false);
    first.useUpdaterLogStore.getState().addEntry('info', 'check.start', 'Checking for updates.');
    await flushPlatform();
    expect(first.useUpdaterLogStore.getState().entries.map((e) => e.message)).toEqual(['Checking for updates.']);

    fakePlatform.reset();
    fakePlatform.seed(KEY, stored([{ id: 'upd_old_1', timestamp: 1_000, level: 'info', event: 'check.start', message: 'old' }]));
    const second = await freshStore(false);
    second.useUpdaterLogStore.getState().clear();
    second.useUpdaterLogStore.getState().addEntry('warn', 'repair.run', 'Updater diagnostics reset.');
    await flushPlatform();
    expect(second.useUpdaterLogStore.getState().entries.map((e) => e.message)).toEqual(['Updater diagnostics reset.']);
  });
});
