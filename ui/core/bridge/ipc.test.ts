import { afterEach, describe, expect, it } from 'vitest';
import { invoke, IpcError } from './ipc';
import { installFakeChannel, type FakeChannel } from './fakeChannel';

let channel: FakeChannel;
afterEach(() => {
  channel?.uninstall();
  delete window.__DW_IPC_KEY__;
});

describe('invoke', () => {
  it('posts the JSON arguments with the run key and answers the JSON value', async () => {
    window.__DW_IPC_KEY__ = 'abc123';
    channel = installFakeChannel({ 'app|name': () => 'Driftwell' });
    await expect(invoke('app|name', { a: 1 })).resolves.toBe('Driftwell');
    expect(channel.calls[0]).toMatchObject({ command: 'app|name', key: 'abc123', kind: 'json', args: { a: 1 } });
  });

  it('sends raw bytes as the payload and answers raw bytes as a Uint8Array', async () => {
    channel = installFakeChannel({ 'x|echo': (call) => call.bytes });
    const answer = await invoke<Uint8Array>('x|echo', undefined, { bytes: new Uint8Array([0, 1, 255]) });
    expect(answer).toBeInstanceOf(Uint8Array);
    expect([...answer]).toEqual([0, 1, 255]);
    expect(channel.calls[0].kind).toBe('bytes');
  });

  it("rejects with the host's error text as it stands", async () => {
    channel = installFakeChannel({
      'fs|write_file': () => {
        throw new Error('Command fs|write_file not allowed by ACL');
      },
    });
    const error = await invoke('fs|write_file').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(IpcError);
    expect((error as IpcError).message).toBe('Command fs|write_file not allowed by ACL');
    expect((error as IpcError).command).toBe('fs|write_file');
  });

  it('encodes the command name in the path', async () => {
    channel = installFakeChannel({ 'a|b c/d': () => null });
    await expect(invoke('a|b c/d')).resolves.toBeNull();
    expect(channel.commands()).toEqual(['a|b c/d']);
  });
});
