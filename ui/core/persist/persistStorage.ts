import { createJSONStorage, type PersistStorage } from 'zustand/middleware';
import { createTextStorage, textStorage, type TextStorage } from './textStorage';

/** A stored value: the store's persisted fields and the version (always 0). */
export interface PersistEnvelope<S> {
  state: S;
  version: number;
}

/** The JSON storage every persisted store is configured with. */
export const persistStorage = createJSONStorage<unknown>(() => textStorage) as PersistStorage<unknown>;

const byFile = new Map<string, PersistStorage<unknown>>();

/**
 * The JSON storage over a store file of its own, for a store too big to be
 * rewritten with every other store's save. Its key is moved there from the
 * main store file the first time it is read.
 */
export function persistStorageIn(file: string): PersistStorage<unknown> {
  let storage = byFile.get(file);
  if (!storage) {
    const text: TextStorage = createTextStorage(file, textStorage);
    storage = createJSONStorage<unknown>(() => text) as PersistStorage<unknown>;
    byFile.set(file, storage);
  }
  return storage;
}
