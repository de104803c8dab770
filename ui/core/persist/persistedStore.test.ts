import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';

const KEY = 'driftwell-settings-v1';

function stored(key = KEY) {
  const text = fakePlatform.storeFile().saved.get(key);
  return text === undefined ? undefined : JSON.parse(text as string);
}

async function freshSettings() {
  vi.resetModules();
  const { useSettingsStore } = await import('../settings/settingsStore');
  const { usePersistenceStatus } = await import('./persistenceStatus');
  return { useSettingsStore, usePersistenceStatus };
}

describe('persisted store life cycle', () => {
  let consoleError: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
    consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => consoleError.mockRestore());

  it('holds a write made before the stored value has loaded, then merges it over the stored value', async () => {
    fakePlatform.seed(KEY, JSON.stringify({ state: { defaultsRevision: 2, theme: 'light', fontScale: 1.3 }, version: 0 }));
    const { useSettingsStore } = await freshSettings();
    useSettingsStore.getState().setAccentColor('navy'); // before the load has answered
    expect(fakePlatform.storeFile().calls.some((c) => c.op === 'set')).toBe(false);
    await flushPlatform();
    const s = useSettingsStore.getState();
    expect([s.theme, s.fontScale, s.accentColor, s.hasHydrated]).toEqual(['light', 1.3, 'navy', true]);
    expect(stored().state).toMatchObject({ theme: 'light', fontScale: 1.3, accentColor: 'navy' });
    expect(fakePlatform.storeFile().calls.filter((c) => c.op === 'set')).toHaveLength(1);
  });

  it('writes nothing at start when nothing changed before the load', async () => {
    fakePlatform.seed(KEY, JSON.stringify({ state: { defaultsRevision: 2, theme: 'light' }, version: 0 }));
    const { useSettingsStore } = await freshSettings();
    await flushPlatform();
    expect(useSettingsStore.getState().theme).toBe('light');
    expect(fakePlatform.storeFile().calls.some((c) => c.op === 'set')).toBe(false);
  });

  it.each([
    ['the store file cannot be loaded', () => void (fakePlatform.storeFile().fail.load = 'no store service')],
    ['the stored text is not JSON', () => fakePlatform.seed(KEY, '{broken')],
  ])('falls back to the defaults when %s, leaves the file alone and shows the problem', async (_case, arrange) => {
    arrange();
    const before = new Map(fakePlatform.storeFile().saved);
    const { useSettingsStore, usePersistenceStatus } = await freshSettings();
    await flushPlatform();
    expect(useSettingsStore.getState().hasHydrated).toBe(true);
    expect(useSettingsStore.hydration.phase()).toBe('failed');
    useSettingsStore.getState().setTheme('light');
    await flushPlatform();
    expect(useSettingsStore.getState().theme).toBe('light');
    expect(fakePlatform.storeFile().saved).toEqual(before);
    expect(fakePlatform.storeFile().calls.some((c) => c.op === 'set')).toBe(false);
    expect(usePersistenceStatus.getState().problems).toEqual([expect.objectContaining({ key: KEY, kind: 'load' })]);
    expect(JSON.parse(localStorage.getItem('driftwell-runtime-errors-v1')!)).toHaveLength(1);
  });

  it('catches a failed save and records it, with no unhandled rejection', async () => {
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    const { useSettingsStore, usePersistenceStatus } = await freshSettings();
    await flushPlatform();
    fakePlatform.storeFile().fail.save = 'disk full';
    useSettingsStore.getState().setTheme('light');
    await flushPlatform();
    process.off('unhandledRejection', unhandled);
    expect(unhandled).not.toHaveBeenCalled();
    const log = JSON.parse(localStorage.getItem('driftwell-runtime-errors-v1')!);
    expect(log[0].message).toBe('Saving driftwell-settings-v1 failed: disk full');
    expect(usePersistenceStatus.getState().problems).toEqual([{ key: KEY, kind: 'save', message: 'disk full' }]);
    expect(useSettingsStore.getState().theme).toBe('light');
  });

  it('does not load an envelope of another version and replaces it on the next write', async () => {
    fakePlatform.seed(KEY, JSON.stringify({ state: { theme: 'light' }, version: 1 }));
    const { useSettingsStore } = await freshSettings();
    await flushPlatform();
    expect(useSettingsStore.getState().theme).toBe('dark');
    expect(useSettingsStore.getState().hasHydrated).toBe(true);
    useSettingsStore.getState().setFontScale(1.2);
    await flushPlatform();
    expect(stored()).toMatchObject({ state: { theme: 'dark', fontScale: 1.2 }, version: 0 });
  });

  it('sends two quick changes in order, so the file ends with the later one', async () => {
    const { useSettingsStore } = await freshSettings();
    await flushPlatform();
    useSettingsStore.getState().setFontScale(1.1);
    useSettingsStore.getState().setFontScale(1.4);
    await flushPlatform();
    expect(stored().state.fontScale).toBe(1.4);
  });
});
