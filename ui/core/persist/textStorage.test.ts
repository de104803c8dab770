import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';

async function freshStorage() {
  vi.resetModules();
  return (await import('./textStorage')).textStorage;
}

describe('text storage over the store file', () => {
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
  });

  it('answers from the file and never reads local storage for a key the file holds', async () => {
    fakePlatform.seed('driftwell-history-v1', '{"state":{},"version":0}');
    localStorage.setItem('driftwell-history-v1', 'stale');
    const spy = vi.spyOn(Storage.prototype, 'getItem');
    const storage = await freshStorage();
    expect(await storage.getItem('driftwell-history-v1')).toBe('{"state":{},"version":0}');
    expect(spy).not.toHaveBeenCalledWith('driftwell-history-v1');
    spy.mockRestore();
  });

  it('copies a value found only in local storage into the file once, and leaves the entry there', async () => {
    localStorage.setItem('driftwell-bookmarks-v1', '{"state":{"bookmarks":[]},"version":0}');
    const storage = await freshStorage();
    expect(await storage.getItem('driftwell-bookmarks-v1')).toBe('{"state":{"bookmarks":[]},"version":0}');
    const file = fakePlatform.storeFile();
    expect(file.saved.get('driftwell-bookmarks-v1')).toBe('{"state":{"bookmarks":[]},"version":0}');
    expect(file.calls.map((c) => c.op)).toEqual(['load', 'get', 'set', 'save']);
    expect(localStorage.getItem('driftwell-bookmarks-v1')).not.toBeNull();
  });

  it('looks a missing key up in local storage only once per run', async () => {
    const spy = vi.spyOn(Storage.prototype, 'getItem');
    const storage = await freshStorage();
    expect(await storage.getItem('driftwell-watchlist-v1')).toBeNull();
    expect(await storage.getItem('driftwell-watchlist-v1')).toBeNull();
    expect(spy.mock.calls.filter(([k]) => k === 'driftwell-watchlist-v1')).toHaveLength(1);
    spy.mockRestore();
  });

  it('sets then saves on a write, and loads the file once for every caller', async () => {
    const storage = await freshStorage();
    await Promise.all([storage.setItem('a', '1'), storage.setItem('b', '2'), storage.removeItem('c')]);
    const ops = fakePlatform.storeFile().calls.map((c) => (c.key ? `${c.op}:${c.key}` : c.op));
    expect(ops.filter((o) => o === 'load')).toHaveLength(1);
    expect(ops.indexOf('set:a')).toBeLessThan(ops.indexOf('set:b'));
    expect(ops.filter((o) => o === 'save')).toHaveLength(3);
    expect(Object.fromEntries(fakePlatform.storeFile().saved)).toEqual({ a: '1', b: '2' });
  });

  it('shares a failed file load with every later call, without a new attempt, and logs it once', async () => {
    fakePlatform.storeFile().fail.load = 'store unavailable';
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const storage = await freshStorage();
    await expect(storage.getItem('x')).rejects.toThrow(/store unavailable/);
    await expect(storage.setItem('x', '1')).rejects.toThrow(/store unavailable/);
    expect(fakePlatform.storeFile().calls.filter((c) => c.op === 'load')).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem('driftwell-runtime-errors-v1')!)).toHaveLength(1);
    vi.mocked(console.error).mockRestore();
  });

  it('tells once when the host had to set a damaged file aside', async () => {
    fakePlatform.storeFile().recovered = { movedTo: 'app-data.json.damaged-1', reason: 'unexpected end of input' };
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const storage = await freshStorage();
    const { usePersistenceStatus } = await import('./persistenceStatus');
    await storage.getItem('a');
    await storage.getItem('b');
    expect(usePersistenceStatus.getState().problems).toEqual([
      expect.objectContaining({ kind: 'recovered', message: expect.stringContaining('app-data.json.damaged-1') }),
    ]);
    vi.mocked(console.error).mockRestore();
  });
});
