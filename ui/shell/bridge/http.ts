// A standard fetch over the shell's HTTP service. The request travels as
//   http|fetch         {method, url, headers} (a body: JSON, NUL, raw bytes)
//   http|fetch_send    -> {status, statusText, url, headers, rid}
//   http|fetch_read_body -> raw bytes, empty at the end
// and answers a real Response whose body streams piece by piece. An abort
// signal cancels the request (fetch_cancel) or its body (fetch_cancel_body).
import { invoke } from './ipc';

interface ResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

const NULL_BODY_STATUS = new Set([101, 103, 204, 205, 304]);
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
  const rid = body
    ? await invoke<number>('http|fetch', undefined, { bytes: frame(header, body) })
    : await invoke<number>('http|fetch', header);

  // The head, or the abort, whichever comes first.
  let onAbort = noop;
  const aborted = new Promise<never>((_, reject) => {
    onAbort = () => {
      invoke('http|fetch_cancel', { rid }).catch(noop);
      reject(abortReason(signal));
    };
  });
  if (signal?.aborted) onAbort();
  signal?.addEventListener('abort', onAbort, { once: true });
  let head: ResponseHead;
  try {
    head = await Promise.race([invoke<ResponseHead>('http|fetch_send', { rid }), aborted]);
  } finally {
    signal?.removeEventListener('abort', onAbort);
  }
  aborted.catch(noop);

  const nullBody = NULL_BODY_STATUS.has(head.status) || upper === 'HEAD';
  let stream: ReadableStream<Uint8Array> | null = null;
  if (nullBody) {
    invoke('http|fetch_cancel_body', { rid }).catch(noop);
  } else {
    let finished = false;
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
        let piece: Uint8Array;
        try {
          piece = await invoke<Uint8Array>('http|fetch_read_body', { rid }, { expectBytes: true });
        } catch (error) {
          if (finished) return;
          finished = true;
          signal?.removeEventListener('abort', abortBody);
          controller.error(error);
          return;
        }
        if (finished) return;
        if (piece.byteLength === 0) {
          finished = true;  // the host freed the body at its end
          signal?.removeEventListener('abort', abortBody);
          controller.close();
        } else {
          controller.enqueue(piece);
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
  return response;
}
