import { afterEach, describe, expect, it } from 'vitest';
import { load } from './store';
import { installFakeChannel, type FakeChannel } from './fakeChannel';

let channel: FakeChannel;
afterEach(() => channel?.uninstall());

// The store service as the host keeps it: one map per loaded file.
function storeHost(recovered: unknown = null) {
  const entries = new Map<string, unknown>();
  let saved = '';
  const arg = (call: { args: unknown }) => call.args as { rid: number; key: string; value?: unknown; path?: string };
  return {
    entries,
    saved: () => saved,
    handlers: {
      'store|load': (call: { args: unknown }) => {
        if (arg(call).path !== 'app-data.json') throw new Error('a store is a plain file name in the app-data folder');
        return { rid: 7, recovered };
      },
      'store|get': (call: { args: unknown }) => {
        const { key } = arg(call);
        return entries.has(key) ? [entries.get(key), true] : [null, false];
      },
      'store|set': (call: { args: unknown }) => void entries.set(arg(call).key, arg(call).value),
      'store|delete': (call: { args: unknown }) => entries.delete(arg(call).key),
      'store|save': () => void (saved = JSON.stringify([...entries])),
    },
  };
}

describe('store binding', () => {
  it('gets, sets, deletes and saves through the host with the handle of the loaded file', async () => {
    const host = storeHost();
    channel = installFakeChannel(host.handlers);
    const store = await load('app-data.json');
    expect(store.recovered).toBeNull();
    expect(await store.get('driftwell-settings-v1')).toBeUndefined();
    await store.set('driftwell-settings-v1', '{"state":{},"version":0}');
    expect(await store.get('driftwell-settings-v1')).toBe('{"state":{},"version":0}');
    await store.set('empty', null);
    expect(await store.get('empty')).toBeNull();
    await store.save();
    expect(host.saved()).toContain('driftwell-settings-v1');
    expect(await store.delete('empty')).toBe(true);
    expect(await store.delete('empty')).toBe(false);
    expect(channel.calls.filter((c) => c.command !== 'store|load').every((c) => (c.args as { rid: number }).rid === 7)).toBe(true);
  });

  it('sends an unload write as a set and a save at once: script messages in the host, the channel elsewhere', async () => {
    const host = storeHost();
    channel = installFakeChannel(host.handlers);
    const store = await load('app-data.json');
    const posted: unknown[] = [];
    window.__DW_IPC_KEY__ = 'k1';
    window.webkit = { messageHandlers: { dwpost: { postMessage: (m) => posted.push(m) } } };
    try {
      store.setAndSaveNow('driftwell-stats-v1', '{"state":{"totalSeconds":5},"version":0}');
      expect(posted).toEqual([
        { command: 'store|set', key: 'k1', args: { rid: 7, key: 'driftwell-stats-v1', value: '{"state":{"totalSeconds":5},"version":0}' } },
        { command: 'store|save', key: 'k1', args: { rid: 7 } },
      ]);
      expect(channel.commands()).toEqual(['store|load']);
    } finally {
      delete window.webkit;
      delete window.__DW_IPC_KEY__;
    }
    store.setAndSaveNow('k', 'v');
    await new Promise((r) => setTimeout(r, 20));
    expect(channel.commands()).toEqual(['store|load', 'store|set', 'store|save']);
    expect(host.saved()).toContain('"k","v"');
  });

  it('reports a damaged file the host moved aside', async () => {
    const recovered = { movedTo: '/data/app-data.json.corrupt-20260101T000000Z', reason: 'parse error' };
    channel = installFakeChannel(storeHost(recovered).handlers);
    const store = await load('app-data.json');
    expect(store.recovered).toEqual(recovered);
  });

  it("rejects with the host's text when the file cannot be loaded", async () => {
    channel = installFakeChannel(storeHost().handlers);
    await expect(load('../elsewhere.json')).rejects.toThrow('a store is a plain file name in the app-data folder');
  });
});
