import { afterEach, describe, expect, it, vi } from 'vitest';
import { listen } from './events';
import { installFakeChannel, type FakeChannel } from './fakeChannel';

let channel: FakeChannel;
afterEach(() => channel?.uninstall());

const host = () => ({
  'event|listen': (call: { args: unknown }) => (call.args as { handler: number }).handler,
  'event|unlisten': () => null,
});

describe('listen', () => {
  it('hands each event to the listeners of its name until they unlisten', async () => {
    channel = installFakeChannel(host());
    const progress = vi.fn();
    const other = vi.fn();
    const unlisten = await listen('downloads://progress', progress);
    await listen('downloads://completed', other);
    window.__DW_IPC_EVENT__?.('downloads://progress', { id: 'a', downloaded_bytes: 5 });
    expect(progress).toHaveBeenCalledWith({ id: 'a', downloaded_bytes: 5 });
    expect(other).not.toHaveBeenCalled();

    unlisten();
    unlisten();
    window.__DW_IPC_EVENT__?.('downloads://progress', { id: 'a' });
    expect(progress).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(channel.commands().filter((c) => c === 'event|unlisten')).toHaveLength(1));
    expect(channel.calls.find((c) => c.command === 'event|listen')?.args).toMatchObject({ event: 'downloads://progress' });
  });

  it('keeps delivering to the other listeners when one throws', async () => {
    channel = installFakeChannel(host());
    vi.useFakeTimers();
    try {
      const second = vi.fn();
      await listen('downloads://failed', () => {
        throw new Error('listener bug');
      });
      await listen('downloads://failed', second);
      window.__DW_IPC_EVENT__?.('downloads://failed', { id: 'x' });
      expect(second).toHaveBeenCalledWith({ id: 'x' });
      expect(() => vi.runAllTimers()).toThrow('listener bug');
    } finally {
      vi.useRealTimers();
    }
  });

  it('drops the listener when the host refuses it', async () => {
    channel = installFakeChannel({});
    const handler = vi.fn();
    await expect(listen('downloads://cancelled', handler)).rejects.toThrow('Command event|listen not found');
    window.__DW_IPC_EVENT__?.('downloads://cancelled', {});
    expect(handler).not.toHaveBeenCalled();
  });
});
