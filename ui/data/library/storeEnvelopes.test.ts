import type { WatcherMatch } from '../filters';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { settingsKeys } from '../../core/settings/appSettings';

// Each persisted store writes the JSON text of {state, version: 0} under its
// key, with exactly its listed fields in their order.
const cases = [
  {
    key: 'driftwell-settings-v1',
    load: async () => (await import('../../core/settings/settingsStore')).useSettingsStore,
    change: (s: any) => s.setTheme('light'),
    fields: settingsKeys as string[],
  },
  {
    key: 'driftwell-stats-v1',
    load: async () => (await import('./statsStore')).useStatsStore,
    change: (s: any) => s.startSession(),
    fields: ['defaultsRevision', 'trackingEnabled', 'daily', 'boardViews', 'totalSessions', 'totalSeconds'],
  },
  {
    key: 'driftwell-filter-watcher-v1',
    load: async () => (await import('../filters')).useFilterWatcherStore,
    change: (_s: any, store: any) => store.setState({ lastScanAt: 1 }),
    fields: ['patterns', 'matches', 'lastScanAt'],
  },
];

describe('store envelopes in app-data.json', () => {
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
    vi.resetModules();
  });

  it.each(cases)('$key holds {state, version 0} with the listed fields', async ({ key, load, change, fields }) => {
    const store = await load();
    await flushPlatform();
    change(store.getState(), store);
    await flushPlatform();
    const text = fakePlatform.storeFile().saved.get(key);
    expect(typeof text).toBe('string');
    const envelope = JSON.parse(text as string);
    expect(Object.keys(envelope)).toEqual(['state', 'version']);
    expect(envelope.version).toBe(0);
    expect(Object.keys(envelope.state)).toEqual(fields);
  });

  it('keeps only the newest 50 saved-search matches in the file', async () => {
    const { useFilterWatcherStore } = await import('../filters');
    await flushPlatform();
    useFilterWatcherStore.setState({ matches: Array.from({ length: 60 }, (_, i) => ({ id: `m${i}`, seen: false })) as unknown as WatcherMatch[] });
    await flushPlatform();
    const { state } = JSON.parse(fakePlatform.storeFile().saved.get('driftwell-filter-watcher-v1') as string);
    expect(state.matches).toHaveLength(50);
    expect(state.matches[0].id).toBe('m0');
    expect(useFilterWatcherStore.getState().matches).toHaveLength(60);
  });

  it('still writes when an action changes nothing (a session while tracking is off)', async () => {
    const { useStatsStore } = await import('./statsStore');
    await flushPlatform();
    useStatsStore.getState().startSession();
    await flushPlatform();
    const { state } = JSON.parse(fakePlatform.storeFile().saved.get('driftwell-stats-v1') as string);
    expect(state).toMatchObject({ trackingEnabled: false, totalSessions: 0 });
  });
});
