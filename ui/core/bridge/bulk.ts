// The bulk path for responses. The host's web process extension gives our
// main frame `window.__DW_BULK__`:
//   fetch(request, done) -> tag   a request without a body (the JSON text of
//                                 http|fetch's arguments) in one message,
//                                 answered with the head and the first body piece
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

/** Sends a request without a body over the bulk path, or null when the page cannot. */
export function bulkFetcher(): BulkFetcher | null {
  const api = bulkApi();
  if (!api || typeof api.fetch !== 'function' || typeof api.cancel !== 'function') return null;
  return (request) => {
    let tag = 0;
    const answer = new Promise<{ head: unknown; first: BodyPiece }>((resolve, reject) => {
      tag = api.fetch!(JSON.stringify(request), (error, head, bytes, last) => {
        if (error !== null || head === undefined || !bytes) reject(new Error(error ?? 'the bulk path answered no head'));
        else resolve({ head: JSON.parse(head), first: { bytes, last: last === true } });
      });
    });
    return { answer, cancel: () => api.cancel!(tag) };
  };
}
