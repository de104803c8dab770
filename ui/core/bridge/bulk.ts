// The bulk path for responses. The host's web process extension gives our
// main frame `window.__DW_BULK__`:
//   fetch(request, done) -> tag   a request without a body (the JSON text of
//                                 http|fetch's arguments) in one message,
//                                 answered with the head and the first body piece
//   fetchMany(requests, dones) -> first tag
//                                 several such requests in one message, each
//                                 answered through its own callback as fetch's
//                                 is; their tags follow one another
//   cancel(tag)                   drops that request while its answer is awaited
//   readBody(rid, done, room)     the next piece of a body, into `room` when it fits
//   collectGarbage()              tells the script engine much of its heap is garbage
//                                 now; it collects soon, on its own timer
// The pieces come as bytes, without the ipc scheme's slow reply stream. When
// the host announces more of the body, a piece is the start of a buffer made
// for the whole of it, and the next read fills the room behind it: a body read
// whole is then one buffer, not pieces to join.
// Where the API is missing (no extension, a frame that is not ours), requests
// and bodies travel over the ipc scheme, and the page says so once.
import type { BodyPiece } from './ipc';

type ReadDone = (error: string | null, bytes?: Uint8Array, last?: boolean) => void;
type FetchDone = (error: string | null, head?: string, bytes?: Uint8Array, last?: boolean) => void;

export interface BulkApi {
  readBody(rid: number, done: ReadDone, room?: Uint8Array): void;
  fetch?(request: string, done: FetchDone): number;
  fetchMany?(requests: string[], dones: FetchDone[]): number;
  cancel?(tag: number): void;
  collectGarbage?(): void;
}

declare global {
  interface Window {
    /** Set by the host's web process extension in our main frame only. */
    __DW_BULK__?: BulkApi;
  }
}

/** Reads the next piece of body `rid`, into `room` where the reader can. */
export type PieceReader = (rid: number, room?: Uint8Array) => Promise<BodyPiece>;

/** The part of a piece's buffer behind the piece, where the next piece may go. */
export function roomAfter(piece: Uint8Array): Uint8Array | undefined {
  const end = piece.byteOffset + piece.byteLength;
  return end < piece.buffer.byteLength ? new Uint8Array(piece.buffer, end) : undefined;
}

/** A request sent over the bulk path: its head's JSON value and first piece, or a way to drop it. */
export interface BulkFetch {
  answer: Promise<{ head: unknown; first: BodyPiece }>;
  cancel(): void;
}
export type BulkFetcher = (request: { method: string; url: string; headers: [string, string][] }) => BulkFetch;

let told = false;

function bulkApi(): BulkApi | null {
  const api = typeof window !== 'undefined' ? window.__DW_BULK__ : undefined;
  if (!api || typeof api.readBody !== 'function') {
    if (!told) {
      told = true;
      console.info('Driftwell: no bulk path in this page; response bodies travel over the ipc scheme');
    }
    return null;
  }
  return api;
}

/** Reads a body piece over the bulk path, or null when the page has none. */
export function bulkPieceReader(): PieceReader | null {
  const api = bulkApi();
  if (!api) return null;
  return (rid, room) =>
    new Promise<BodyPiece>((resolve, reject) => {
      const done: ReadDone = (error, bytes, last) => {
        if (error !== null || !bytes) reject(new Error(error ?? 'the bulk path answered no bytes'));
        else resolve({ bytes, last: last === true });
      };
      api.readBody(rid, done, room);
    });
}

/** The most requests one batch may hold, and the most text all of them together (the host's bounds). */
export const MAX_BATCH_REQUESTS = 128;
export const MAX_BATCH_BYTES = 1 << 20;

interface Queued {
  text: string;
  done: FetchDone;
  tag: number; // 0 until sent
  dropped: boolean;
}

function answerOf(resolve: (v: { head: unknown; first: BodyPiece }) => void, reject: (e: Error) => void): FetchDone {
  return (error, head, bytes, last) => {
    if (error !== null || head === undefined || !bytes) reject(new Error(error ?? 'the bulk path answered no head'));
    else resolve({ head: JSON.parse(head) as unknown, first: { bytes, last: last === true } });
  };
}

// Requests made in one turn of the page's code go to the host together, once
// that turn's microtasks are done: one message for many instead of one each.
// A request alone goes as a single fetch; batches keep to the host's bounds.
function batcher(api: BulkApi): BulkFetcher {
  let queue: Queued[] = [];
  const sendAlone = (q: Queued) => {
    q.tag = api.fetch!(q.text, q.done);
  };
  const sendMany = (group: Queued[]) => {
    try {
      const first = api.fetchMany!(
        group.map((q) => q.text),
        group.map((q) => q.done),
      );
      group.forEach((q, i) => (q.tag = first + i));
    } catch (error) {
      for (const q of group) q.done(String(error instanceof Error ? error.message : error));
    }
  };
  const flush = () => {
    const ready = queue.filter((q) => !q.dropped);
    queue = [];
    let group: Queued[] = [];
    let bytes = 0;
    const close = () => {
      if (group.length === 1) sendAlone(group[0]);
      else if (group.length > 1) sendMany(group);
      group = [];
      bytes = 0;
    };
    for (const q of ready) {
      if (q.text.length > MAX_BATCH_BYTES) {
        sendAlone(q);
        continue;
      }
      // UTF-16 units bound UTF-8 bytes from below only; three bytes a unit bounds them from above.
      const size = q.text.length * 3;
      if (group.length === MAX_BATCH_REQUESTS || bytes + size > MAX_BATCH_BYTES) close();
      group.push(q);
      bytes += size;
    }
    close();
  };
  return (request) => {
    let queued!: Queued;
    const answer = new Promise<{ head: unknown; first: BodyPiece }>((resolve, reject) => {
      queued = { text: JSON.stringify(request), done: answerOf(resolve, reject), tag: 0, dropped: false };
    });
    if (queue.length === 0) queueMicrotask(flush);
    queue.push(queued);
    return {
      answer,
      cancel: () => {
        if (queued.tag) api.cancel!(queued.tag);
        else if (!queued.dropped) {
          queued.dropped = true;
          // Later, as the host's answer would come: the abort is what the page sees.
          queueMicrotask(() => queued.done('request cancelled'));
        }
      },
    };
  };
}

/** Sends a request without a body over the bulk path, or null when the page cannot. */
export function bulkFetcher(): BulkFetcher | null {
  const api = bulkApi();
  if (!api || typeof api.fetch !== 'function' || typeof api.cancel !== 'function') return null;
  if (typeof api.fetchMany === 'function') {
    let shared = batchers.get(api);
    if (!shared) batchers.set(api, (shared = batcher(api)));
    return shared;
  }
  return (request) => {
    let tag = 0;
    const answer = new Promise<{ head: unknown; first: BodyPiece }>((resolve, reject) => {
      tag = api.fetch!(JSON.stringify(request), answerOf(resolve, reject));
    });
    return { answer, cancel: () => api.cancel!(tag) };
  };
}

// One queue for each API object, so every fetch of a turn shares it.
const batchers = new WeakMap<BulkApi, BulkFetcher>();
