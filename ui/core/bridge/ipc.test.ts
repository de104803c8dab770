import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke, IpcError, jsonBytesAtLeast, MAX_CALL_BODY_BYTES, setIpcTransport } from './ipc';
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

  it('announces the bytes it sends as the length, and refuses a body over the cap without sending it', async () => {
    const sent: { url: URL; bytes: number }[] = [];
    setIpcTransport(async (url, init) => {
      const body = init.body;
      const bytes = typeof body === 'string' ? new TextEncoder().encode(body).length : (body as Uint8Array).byteLength;
      sent.push({ url: new URL(url), bytes });
      return new Response('null', { headers: { 'content-type': 'application/json' } });
    });
    try {
      for (const value of ['plain', 'é and ü', '日本語', 'emoji \u{1F600}', 'lone \ud800 surrogate', '']) {
        await invoke('store|set', { value });
      }
      await invoke('x|bytes', undefined, { bytes: new Uint8Array(5) });
      for (const s of sent) expect(Number(s.url.searchParams.get('length'))).toBe(s.bytes);

      const count = sent.length;
      const error = await invoke('store|set', { value: 'x'.repeat(MAX_CALL_BODY_BYTES) }).catch((e: unknown) => e);
      expect((error as IpcError).message).toBe('command store|set refused: its body is larger than 64 MiB');
      const bytesError = await invoke('x|bytes', undefined, { bytes: new Uint8Array(MAX_CALL_BODY_BYTES + 1) }).catch(
        (e: unknown) => e,
      );
      expect((bytesError as IpcError).message).toBe('command x|bytes refused: its body is larger than 64 MiB');
      expect(sent.length).toBe(count);
    } finally {
      setIpcTransport(null);
    }
  });

  it('refuses arguments that cannot fit without making their JSON text', async () => {
    const sent: string[] = [];
    setIpcTransport(async (url) => {
      sent.push(url);
      return new Response('null', { headers: { 'content-type': 'application/json' } });
    });
    const stringify = vi.spyOn(JSON, 'stringify');
    try {
      const over = 'x'.repeat(MAX_CALL_BODY_BYTES);
      for (const value of [over, [over], { a: { b: over } }]) {
        const error = await invoke('store|set', { value }).catch((e: unknown) => e);
        expect((error as IpcError).message).toBe('command store|set refused: its body is larger than 64 MiB');
      }
      expect(stringify).not.toHaveBeenCalled();
      // Close to the cap: the count cannot tell, the text is made and measured.
      const near = 'é'.repeat(MAX_CALL_BODY_BYTES / 2 - 2);
      const error = await invoke('store|set', { value: near }).catch((e: unknown) => e);
      expect((error as IpcError).message).toBe('command store|set refused: its body is larger than 64 MiB');
      expect(stringify).toHaveBeenCalledTimes(1);
      expect(sent).toEqual([]);
    } finally {
      stringify.mockRestore();
      setIpcTransport(null);
    }
  }, 60_000); // a 64 MiB text is made once: slow on a loaded machine
});

describe('jsonBytesAtLeast', () => {
  const utf8 = (value: unknown) => new TextEncoder().encode(JSON.stringify(value)).length;
  class Point {
    constructor(
      readonly x: number,
      readonly y: number,
    ) {}
  }
  const cycle: Record<string, unknown> = { a: 1 };
  cycle.self = [cycle];
  it('never counts more than the JSON text holds', () => {
    const cases: [string, unknown][] = [
      ['an empty object', {}],
      ['an empty list', []],
      ['text of every width', { s: 'aé日\u{1F600}\ud800"\\\n\u0001' }],
      ['numbers, booleans and null', [0, -1.5e300, true, false, null, NaN]],
      ['members left out or null', { u: undefined, f: () => 1, s: Symbol('s'), list: [undefined, () => 1, Symbol('t')] }],
      ['holes', [1, , 3]], // eslint-disable-line no-sparse-arrays
      ['typed arrays', { u8: new Uint8Array([1, 255]), f: new Float64Array(2), none: new Uint8Array(0), view: new DataView(new ArrayBuffer(8)) }],
      ['a buffer', new ArrayBuffer(16)],
      ['toJSON', { d: new Date(0), quiet: { toJSON: () => undefined }, list: [{ toJSON: () => 'long text here' }] }],
      ['class instances and maps', { p: new Point(1, 2), m: new Map([[1, 2]]), set: new Set([1]) }],
      ['a value seen twice', (() => { const shared = { text: 'abc' }; return [shared, shared, { shared }]; })()],
      ['null prototype', Object.assign(Object.create(null) as object, { k: 'v' })],
      ['deep', JSON.parse('['.repeat(200) + ']'.repeat(200)) as unknown],
      ['keys needing escapes', { 'a"b': 1, '\n': 2, 'ключ': 3 }],
    ];
    for (const [what, value] of cases) expect(jsonBytesAtLeast(value, Infinity, Infinity), what).toBeLessThanOrEqual(utf8(value));
    expect(jsonBytesAtLeast(cycle, Infinity, Infinity)).toBeGreaterThan(0);
  });

  it('counts plain data close to its size, and stops once the cap is passed', () => {
    const value = { rid: 1, key: 'k', value: { list: ['abc', 'de'], n: 12, ok: true } };
    expect(jsonBytesAtLeast(value, Infinity, Infinity)).toBeGreaterThan(utf8(value) * 0.6);
    const many = Array.from({ length: 10 }, () => 'x'.repeat(1000));
    const counted = jsonBytesAtLeast(many, 1500);
    expect(counted).toBeGreaterThan(1500);
    expect(counted).toBeLessThan(jsonBytesAtLeast(many, Infinity, Infinity));
    // A value of many parts is counted only so far.
    expect(jsonBytesAtLeast(many, Infinity, 3)).toBe(11 + 2 * 1002);
  });
});
