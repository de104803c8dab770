// Test helper: stands in for the host at the command channel's transport, so
// the bridge's own code runs unchanged. Handlers answer by command name with a
// JSON value or a Uint8Array; a thrown Error becomes a 400 with its message.
import { LAST_PIECE_HEADER, setIpcTransport } from './ipc';

export interface ChannelCall {
  command: string;
  key: string;
  kind: string;
  args: unknown;
  bytes: Uint8Array | null;
}

export type ChannelHandler = (call: ChannelCall) => unknown | Promise<unknown>;

/** A handler's answer: the final piece of a body, marked as the host marks it. */
export class LastPiece {
  constructor(readonly bytes: Uint8Array) {}
}

export interface FakeChannel {
  handlers: Record<string, ChannelHandler>;
  calls: ChannelCall[];
  commands(): string[];
  uninstall(): void;
}

export function installFakeChannel(handlers: Record<string, ChannelHandler> = {}): FakeChannel {
  const channel: FakeChannel = {
    handlers,
    calls: [],
    commands: () => channel.calls.map((c) => c.command),
    uninstall: () => setIpcTransport(null),
  };
  setIpcTransport(async (url, init) => {
    const parsed = new URL(url);
    const command = decodeURIComponent(parsed.pathname.slice(1));
    const kind = parsed.searchParams.get('kind') ?? '';
    const raw = init.body;
    const view = ArrayBuffer.isView(raw) ? Uint8Array.from(raw as unknown as ArrayLike<number>) : null;
    const bytes = kind === 'bytes' ? view : null;
    const call: ChannelCall = {
      command,
      key: parsed.searchParams.get('key') ?? '',
      kind,
      // The bridge sends JSON as its UTF-8 bytes.
      args: bytes ? null : JSON.parse(view ? new TextDecoder().decode(view) : String(raw)),
      bytes,
    };
    channel.calls.push(call);
    const handler = channel.handlers[command];
    try {
      if (!handler) throw new Error(`Command ${command} not found`);
      const value = await handler(call);
      if (value instanceof LastPiece)
        return new Response(Uint8Array.from(value.bytes as unknown as ArrayLike<number>), {
          headers: { 'content-type': 'application/octet-stream', [LAST_PIECE_HEADER]: '1' },
        });
      // Test set-ups may hold typed arrays of another realm (jsdom's TextEncoder).
      if (ArrayBuffer.isView(value))
        return new Response(Uint8Array.from(value as unknown as ArrayLike<number>), {
          headers: { 'content-type': 'application/octet-stream' },
        });
      return new Response(JSON.stringify(value ?? null), { headers: { 'content-type': 'application/json' } });
    } catch (error) {
      return new Response(error instanceof Error ? error.message : String(error), {
        status: 400,
        headers: { 'content-type': 'text/plain; charset=utf-8' },
      });
    }
  });
  return channel;
}
