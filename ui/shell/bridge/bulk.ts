// The bulk path for response bodies. The host's web process extension gives
// our main frame `window.__DW_BULK__.readBody(rid, done)`: the next piece of
// a body, handed over as bytes without the ipc scheme's slow reply stream.
// Where it is missing (no extension, a frame that is not ours), bodies are
// read over the ipc scheme, and the page says so once.
import type { BodyPiece } from './ipc';

type ReadDone = (error: string | null, bytes?: Uint8Array, last?: boolean) => void;

export interface BulkApi {
  readBody(rid: number, done: ReadDone): void;
}

declare global {
  interface Window {
    /** Set by the host's web process extension in our main frame only. */
    __DW_BULK__?: BulkApi;
  }
}

export type PieceReader = (rid: number) => Promise<BodyPiece>;

let told = false;

/** Reads a body piece over the bulk path, or null when the page has none. */
export function bulkPieceReader(): PieceReader | null {
  const api = typeof window !== 'undefined' ? window.__DW_BULK__ : undefined;
  if (!api || typeof api.readBody !== 'function') {
    if (!told) {
      told = true;
      console.info('Driftwell: no bulk path in this page; response bodies travel over the ipc scheme');
    }
    return null;
  }
  return (rid) =>
    new Promise<BodyPiece>((resolve, reject) => {
      api.readBody(rid, (error, bytes, last) => {
        if (error !== null || !bytes) reject(new Error(error ?? 'the bulk path answered no bytes'));
        else resolve({ bytes, last: last === true });
      });
    });
}
