import { createJSONStorage, type PersistStorage } from 'zustand/middleware';
import { textStorage } from './textStorage';

/** A stored value: the store's persisted fields and the version (always 0). */
export interface PersistEnvelope<S> {
  state: S;
  version: number;
}

/** The JSON storage every persisted store is configured with. */
export const persistStorage = createJSONStorage<unknown>(() => textStorage) as PersistStorage<unknown>;
