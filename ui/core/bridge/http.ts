// A standard fetch over the shell's HTTP service. The request travels as
//   http|fetch         {method, url, headers} (a body: JSON, NUL, raw bytes)
//   http|fetch_send    -> {status, statusText, url, headers, rid}
//   http|fetch_read_body -> raw bytes; the last piece says so
// and answers a real Response whose body streams piece by piece. Where the
// page has the bulk path (./bulk.ts), a request without a body goes in one
// bulk message answered with the head and the first piece, and the pieces
// come over it instead of fetch_read_body. An abort signal cancels the
// request (fetch_cancel, or the bulk path's cancel) or its body
// (fetch_cancel_body).
import { bulkFetcher, bulkPieceReader, roomAfter, type BulkFetch } from './bulk';
import { invoke, invokeBody, type BodyPiece } from './ipc';

interface ResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

const NULL_BODY_STATUS = new Set([101, 103, 204, 205, 304]);

function readPieceOverScheme(rid: number): Promise<BodyPiece> {
  return invokeBody('http|fetch_read_body', { rid });
}
const noop = () => {};

function abortReason(signal: AbortSignal | undefined): unknown {
  return signal?.reason ?? new DOMException('The operation was aborted.', 'AbortError');
}

function hasScheme(text: string): boolean {
  return /^[a-zA-Z][a-zA-Z0-9+.-]*:/.test(text);
}

function requestUrl(input: RequestInfo | URL): string {
  if (input instanceof URL) return input.href;
  if (typeof input !== 'string') return input.url;
  // Absolute text goes to the host as written: it parses and tests it itself.
  if (hasScheme(input)) return input;
  return new URL(input, globalThis.location?.href).href;
}

// The bytes of a body and the content type the web's fetch would give it.
async function bodyBytes(body: BodyInit): Promise<{ bytes: Uint8Array; type: string | null }> {
  const wrapped = new Response(body);
  return { bytes: new Uint8Array(await wrapped.arrayBuffer()), type: wrapped.headers.get('content-type') };
}

function frame(header: unknown, body: Uint8Array): Uint8Array {
  const json = new TextEncoder().encode(JSON.stringify(header));
  const out = new Uint8Array(json.length + 1 + body.length);
  out.set(json, 0);
  out[json.length] = 0;
  out.set(body, json.length + 1);
  return out;
}

function responseHeaders(pairs: [string, string][]): Headers {
  const headers = new Headers();
  for (const [name, value] of pairs) {
    try {
      headers.append(name, value);
    } catch {
      // A header the web's Headers refuses is left out, as a browser would.
    }
  }
  return headers;
}

// The head over the scheme (fetch_send), or the abort, whichever comes first.
async function sendOverScheme(rid: number, bulk: boolean, signal: AbortSignal | undefined): Promise<ResponseHead> {
  let onAbort = noop;
  const aborted = new Promise<never>((_, reject) => {
    onAbort = () => {
      invoke('http|fetch_cancel', { rid }).catch(noop);
      reject(abortReason(signal));
    };
  });
  if (signal?.aborted) onAbort();
  signal?.addEventListener('abort', onAbort, { once: true });
  try {
    return await Promise.race([invoke<ResponseHead>('http|fetch_send', bulk ? { rid, bulk: true } : { rid }), aborted]);
  } finally {
    signal?.removeEventListener('abort', onAbort);
    aborted.catch(noop);
  }
}

// The head and first piece of a request sent over the bulk path, or the abort.
// An answer that comes after the abort still holds the rest of its body: it is freed.
async function sendFolded(sent: BulkFetch, signal: AbortSignal | undefined): Promise<{ head: ResponseHead; first: BodyPiece }> {
  let abortedFirst = false;
  let onAbort = noop;
  const aborted = new Promise<never>((_, reject) => {
    onAbort = () => {
      abortedFirst = true;
      sent.cancel();
      reject(abortReason(signal));
    };
  });
  sent.answer.then(({ head, first }) => {
    if (abortedFirst && !first.last) invoke('http|fetch_cancel_body', { rid: (head as ResponseHead).rid }).catch(noop);
  }, noop);
  if (signal?.aborted) onAbort();
  signal?.addEventListener('abort', onAbort, { once: true });
  try {
    const { head, first } = await Promise.race([sent.answer, aborted]);
    return { head: head as ResponseHead, first };
  } finally {
    signal?.removeEventListener('abort', onAbort);
    aborted.catch(noop);
  }
}

export async function fetch(input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> {
  const signal = init.signal ?? (input instanceof Request ? input.signal : undefined) ?? undefined;
  if (signal?.aborted) throw abortReason(signal);

  // Headers are taken as given (a Request would drop Referer and the like).
  let method = 'GET';
  let headers = new Headers();
  let body: Uint8Array | null = null;
  if (input instanceof Request) {
    method = input.method;
    headers = new Headers(input.headers);
    if (input.body) body = new Uint8Array(await input.clone().arrayBuffer());
  }
  if (init.method) method = init.method;
  if (init.headers) headers = new Headers(init.headers);
  if (init.body !== undefined && init.body !== null) {
    const { bytes, type } = await bodyBytes(init.body);
    body = bytes;
    if (type && !headers.has('content-type')) headers.set('content-type', type);
  }
  const upper = method.toUpperCase();
  if (body && (upper === 'GET' || upper === 'HEAD')) throw new TypeError('Request with GET/HEAD method cannot have body.');

  const pairs: [string, string][] = [];
  headers.forEach((value, name) => pairs.push([name, value]));
  const header = { method, url: requestUrl(input), headers: pairs };
  // The body comes over the bulk path where the page has it.
  const bulk = bulkPieceReader();
  const readPiece = bulk ?? readPieceOverScheme;
  const folded = body ? null : bulkFetcher();

  let head: ResponseHead;
  let first: BodyPiece | null = null;
  if (folded) {
    ({ head, first } = await sendFolded(folded(header), signal));
  } else {
    const rid = body
      ? await invoke<number>('http|fetch', undefined, { bytes: frame(header, body) })
      : await invoke<number>('http|fetch', header);
    head = await sendOverScheme(rid, bulk !== null, signal);
  }
  const { rid } = head;

  const nullBody = NULL_BODY_STATUS.has(head.status) || upper === 'HEAD';
  let stream: ReadableStream<Uint8Array> | null = null;
  if (nullBody) {
    if (!first?.last) invoke('http|fetch_cancel_body', { rid }).catch(noop);
  } else {
    let finished = false;
    // Where the next piece may go: behind the last one, in the buffer made for the whole body.
    let room: Uint8Array | undefined;
    let controllerRef: ReadableStreamDefaultController<Uint8Array> | null = null;
    const stopBody = () => {
      if (finished) return;
      finished = true;
      signal?.removeEventListener('abort', abortBody);
      invoke('http|fetch_cancel_body', { rid }).catch(noop);
    };
    const abortBody = () => {
      if (finished) return;
      stopBody();
      controllerRef?.error(abortReason(signal));
    };
    signal?.addEventListener('abort', abortBody, { once: true });
    stream = new ReadableStream<Uint8Array>({
      start(controller) {
        controllerRef = controller;
      },
      async pull(controller) {
        let piece: BodyPiece;
        try {
          piece = first ?? (await readPiece(rid, room));
          first = null;
          // An empty piece that is not the last but brings a buffer is room
          // made for the body before its bytes: the bytes follow into it.
          while (bulk && piece.bytes.byteLength === 0 && !piece.last && piece.bytes.buffer.byteLength > 0 && !finished) {
            room = roomAfter(piece.bytes);
            piece = await readPiece(rid, room);
          }
        } catch (error) {
          if (finished) return;
          finished = true;
          signal?.removeEventListener('abort', abortBody);
          controller.error(error);
          return;
        }
        if (finished) return;
        room = bulk ? roomAfter(piece.bytes) : undefined;
        if (piece.bytes.byteLength > 0) controller.enqueue(piece.bytes);
        // An empty piece ends the body too: the host freed it at its end.
        if (piece.last || piece.bytes.byteLength === 0) {
          finished = true;
          signal?.removeEventListener('abort', abortBody);
          controller.close();
        }
      },
      cancel() {
        stopBody();
      },
    });
  }

  let response: Response;
  try {
    response = new Response(stream, { status: head.status, statusText: head.statusText, headers: responseHeaders(head.headers) });
  } catch {
    response = new Response(stream, { status: head.status, headers: responseHeaders(head.headers) });
  }
  Object.defineProperty(response, 'url', { value: head.url, enumerable: true });
  if (stream) readWholeBodyDirectly(response);
  return response;
}

// The web view's Response reads a script-made stream slowly when it gathers a
// whole body (arrayBuffer, text, json, blob). These read the pieces straight
// from the response's own stream instead, so the body is used up exactly as
// the standard methods use it up; a body already used or locked is left to them.
function readWholeBodyDirectly(response: Response): void {
  const standard = Response.prototype;
  const pieces = async (): Promise<Uint8Array[] | null> => {
    const body = response.body;
    if (!body || response.bodyUsed || body.locked) return null;
    const reader = body.getReader();
    const out: Uint8Array[] = [];
    for (let r = await reader.read(); !r.done; r = await reader.read()) out.push(r.value);
    return out;
  };
  const whole = async (): Promise<ArrayBuffer | null> => {
    const got = await pieces();
    if (!got) return null;
    return joinPieces(got);
  };
  const methods: Partial<Record<'arrayBuffer' | 'bytes' | 'text' | 'json' | 'blob', () => Promise<unknown>>> = {
    arrayBuffer: async () => (await whole()) ?? standard.arrayBuffer.call(response),
    text: async () => {
      const buffer = await whole();
      return buffer ? new TextDecoder().decode(buffer) : standard.text.call(response);
    },
    json: async () => {
      const buffer = await whole();
      return buffer ? JSON.parse(new TextDecoder().decode(buffer)) : standard.json.call(response);
    },
    blob: async () => {
      const got = await pieces();
      if (!got) return standard.blob.call(response);
      return new Blob(got as Uint8Array<ArrayBuffer>[], { type: response.headers.get('content-type') ?? '' });
    },
  };
  if (typeof (standard as { bytes?: unknown }).bytes === 'function')
    methods.bytes = async () => {
      const buffer = await whole();
      return buffer ? new Uint8Array(buffer) : (standard as unknown as { bytes(): Promise<Uint8Array> }).bytes.call(response);
    };
  for (const [name, value] of Object.entries(methods)) Object.defineProperty(response, name, { value, configurable: true });
}

/** The pieces as one buffer; pieces that fill one buffer in order, from its start to its end, are that buffer. */
export function joinPieces(pieces: Uint8Array[]): ArrayBuffer {
  let size = 0;
  let inOrder = pieces.length > 0;
  for (const piece of pieces) {
    inOrder &&= piece.buffer === pieces[0].buffer && piece.byteOffset === size;
    size += piece.byteLength;
  }
  if (inOrder && size === pieces[0].buffer.byteLength) return pieces[0].buffer as ArrayBuffer;
  const out = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) {
    out.set(piece, at);
    at += piece.byteLength;
  }
  return out.buffer;
}
