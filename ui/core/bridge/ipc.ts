// The command channel to the native host. Each call is one POST to
//   ipc://localhost/<command>?key=<run key>&kind=json|bytes
// with the JSON text of the arguments, or raw bytes, as its body. The host
// answers 200 with JSON or raw bytes, or 400 with the error text.
import { buildConfig } from '../build/buildConfig';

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

/** The host's header on the final piece of a streamed body. */
export const LAST_PIECE_HEADER = 'DW-Last-Piece';

async function call(command: string, args: unknown, options: InvokeOptions): Promise<Response> {
  const kind = options.bytes ? 'bytes' : 'json';
  const url = `${buildConfig.ipcOrigin}/${encodeURIComponent(command)}?key=${encodeURIComponent(channelKey())}&kind=${kind}`;
  const body: BodyInit = options.bytes ? (options.bytes as Uint8Array<ArrayBuffer>) : JSON.stringify(args ?? {});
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
