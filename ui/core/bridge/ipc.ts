// The command channel to the native host. Each call is one POST to
//   ipc://localhost/<command>?key=<run key>&kind=json|bytes&length=<body bytes>
// with the JSON text of the arguments, or raw bytes, as its body. The host
// answers 200 with JSON or raw bytes, or 400 with the error text. A body over
// the host's cap is refused here, before it is sent: carrying it to the host
// alone would hold up every other call for seconds.
import { buildConfig } from '../buildConfig';

declare global {
  interface Window {
    /** This run's channel key, set by the host's script before the page runs. */
    __DW_IPC_KEY__?: string;
    /** Called by the host with every native event. */
    __DW_IPC_EVENT__?: (event: string, payload: unknown) => void;
    /** The host's script message handlers; `dwpost` takes calls that need no answer. */
    webkit?: { messageHandlers?: Record<string, { postMessage(message: unknown): void } | undefined> };
  }
}

/** A call the host refused or could not serve; `message` is the host's text as it stands. */
export class IpcError extends Error {
  readonly command: string;
  constructor(message: string, command: string) {
    super(message);
    this.name = 'IpcError';
    this.command = command;
  }
}

export interface InvokeOptions {
  /** Sends these raw bytes as the call's payload instead of JSON arguments. */
  bytes?: Uint8Array;
  /**
   * The command answers raw bytes. The reply's Content-Type says so too; this
   * decides only when a reply comes without one.
   */
  expectBytes?: boolean;
}

type Transport = (url: string, init: RequestInit) => Promise<Response>;

// The web view's own fetch, taken once: the channel never goes through a
// replaced window.fetch.
let transport: Transport | null = null;

/** Replaces the transport (tests). */
export function setIpcTransport(next: Transport | null): void {
  transport = next;
}

function send(url: string, init: RequestInit): Promise<Response> {
  transport ??= globalThis.fetch.bind(globalThis);
  return transport(url, init);
}

function channelKey(): string {
  return typeof window !== 'undefined' ? (window.__DW_IPC_KEY__ ?? '') : '';
}

/** The most a call's body may hold (the host's cap). */
export const MAX_CALL_BODY_BYTES = 64 * 1024 * 1024;

/**
 * At least how many bytes the JSON text of `value` comes to, counted only
 * until the count passes `cap`, without making the text: every UTF-16 unit
 * of JSON text is one byte or more, so a string counts its length and its
 * quotes, a typed array five units an element ("0":0), and the punctuation of
 * arrays and plain objects counts too. A part whose text cannot be told
 * without making it (a toJSON, a class's instance, a value seen before)
 * counts nothing, so the count never exceeds the real size. It looks at no
 * more than `budget` values: a large value of many small parts is then left
 * to be measured by its text (counting all of them cost as much as making it).
 */
export function jsonBytesAtLeast(value: unknown, cap: number, budget = 2048): number {
  let total = 0;
  const open: unknown[] = [value];
  const seen = new Set<object>();
  while (open.length > 0 && total <= cap && budget-- > 0) {
    const v = open.pop();
    if (typeof v === 'string') total += v.length + 2;
    else if (typeof v === 'number' || typeof v === 'boolean') total += 1;
    else if (v === null) total += 4;
    else if (typeof v !== 'object' || seen.has(v) || typeof (v as { toJSON?: unknown }).toJSON === 'function') continue;
    else if (ArrayBuffer.isView(v)) {
      const n = v instanceof DataView ? 0 : (v as unknown as ArrayLike<unknown>).length;
      total += n > 0 ? 6 * n + 1 : 2;
    } else if (Array.isArray(v)) {
      seen.add(v);
      total += v.length > 0 ? v.length + 1 : 2; // brackets and commas
      for (let i = v.length - 1; i >= 0 && total <= cap; i--) {
        const item: unknown = v[i];
        if (item === undefined || typeof item === 'function' || typeof item === 'symbol') total += 4; // null
        else open.push(item);
      }
    } else if (plain(v)) {
      seen.add(v);
      let members = 0;
      for (const key of Object.keys(v)) {
        if (total > cap) break;
        const item: unknown = (v as Record<string, unknown>)[key];
        if (item === undefined || typeof item === 'function' || typeof item === 'symbol') continue;
        if (typeof item === 'object' && item !== null && typeof (item as { toJSON?: unknown }).toJSON === 'function')
          continue; // it may answer undefined, which leaves the member out
        members++;
        total += key.length + 3; // "key":
        open.push(item);
      }
      total += members > 0 ? members + 1 : 2; // braces and commas
    }
  }
  return total;
}

function plain(v: object): boolean {
  const proto: unknown = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
}

const encoder = new TextEncoder();

function tooLarge(command: string): IpcError {
  return new IpcError(`command ${command} refused: its body is larger than ${MAX_CALL_BODY_BYTES >> 20} MiB`, command);
}

// The body of a call: its raw bytes, or the UTF-8 of its arguments' JSON text
// (as the web view would send the text). One over the cap is refused first by
// a count that makes no text, so a huge value costs no serialising.
function callBody(command: string, args: unknown, options: InvokeOptions): Uint8Array {
  if (options.bytes) return options.bytes;
  const value = args ?? {};
  if (jsonBytesAtLeast(value, MAX_CALL_BODY_BYTES) > MAX_CALL_BODY_BYTES) throw tooLarge(command);
  const text = JSON.stringify(value);
  // Every UTF-16 unit is at least one byte: a text longer than the cap is not encoded.
  if (text.length > MAX_CALL_BODY_BYTES) throw tooLarge(command);
  return encoder.encode(text);
}

/** The host's header on the final piece of a streamed body. */
export const LAST_PIECE_HEADER = 'DW-Last-Piece';

async function call(command: string, args: unknown, options: InvokeOptions): Promise<Response> {
  const kind = options.bytes ? 'bytes' : 'json';
  const bytes = callBody(command, args, options);
  if (bytes.byteLength > MAX_CALL_BODY_BYTES) throw tooLarge(command);
  const url = `${buildConfig.ipcOrigin}/${encodeURIComponent(command)}?key=${encodeURIComponent(channelKey())}&kind=${kind}&length=${bytes.byteLength}`;
  const body: BodyInit = bytes as Uint8Array<ArrayBuffer>;
  let response: Response;
  try {
    response = await send(url, { method: 'POST', body });
  } catch (cause) {
    throw new IpcError(`the command channel failed: ${cause instanceof Error ? cause.message : String(cause)}`, command);
  }
  if (!response.ok) throw new IpcError(await response.text(), command);
  return response;
}

/**
 * Calls a command: "<service>|<command>" or an application command's bare
 * name. Resolves with the JSON answer, or with a Uint8Array when the host
 * answers raw bytes; rejects with an IpcError carrying the host's text.
 */
export async function invoke<T = unknown>(command: string, args?: unknown, options: InvokeOptions = {}): Promise<T> {
  const response = await call(command, args, options);
  const type = response.headers.get('content-type');
  const bytes = type === null ? options.expectBytes === true : type.startsWith('application/octet-stream');
  if (bytes) return new Uint8Array(await response.arrayBuffer()) as T;
  const text = await response.text();
  return (text === '' ? undefined : JSON.parse(text)) as T;
}

/** One piece of a streamed body; `last` when the host says no read needs to follow. */
export interface BodyPiece {
  bytes: Uint8Array;
  last: boolean;
}

/** Calls a command that answers a piece of a body (raw bytes). */
export async function invokeBody(command: string, args: unknown): Promise<BodyPiece> {
  const response = await call(command, args, {});
  const last = response.headers.get(LAST_PIECE_HEADER) === '1';
  return { bytes: new Uint8Array(await response.arrayBuffer()), last };
}

/**
 * Sends a call without waiting for its answer (there is none), in order with
 * the other calls sent this way: for the page's last writes while it unloads,
 * when a fetch begun now may be cancelled along with the document, while a
 * script message leaves the page at once. The host takes only the store's
 * set, delete and save this way. Outside the host it falls back to invoke.
 */
export function post(command: string, args: Record<string, unknown>): void {
  const handler = typeof window !== 'undefined' ? window.webkit?.messageHandlers?.dwpost : undefined;
  if (handler) handler.postMessage({ command, key: channelKey(), args });
  else void invoke(command, args).catch(() => undefined);
}
