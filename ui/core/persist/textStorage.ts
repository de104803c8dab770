// Text storage over the store file, shared by every persisted store. The
// binding module, the handle and the file load happen once per run; a
// failure there is shared by every later call, without a new attempt.
import { platformService, type NativeStore } from '../platformService';
import { reportRuntimeError } from '../errors/errorLog';
import { STORE_FILE } from './persistKeys';
import { usePersistenceStatus } from './persistenceStatus';

/** The store file could not be opened at all (outside the host, or the service failed). */
export class StoreUnavailableError extends Error {
  constructor(cause: unknown) {
    super(`The store file could not be loaded: ${cause instanceof Error ? cause.message : String(cause)}`, { cause });
    this.name = 'StoreUnavailableError';
  }
}

/** While the page unloads, writes go out at once, unanswered (see setUnloading). */
let unloading = false;

/**
 * Set while the page unloads (pagehide), cleared when it is shown again. The
 * usual write (a set, then the save once the set is answered) never finishes
 * then: the answer would come to a page that is gone. Each write is sent as
 * one set and one save at once instead, which reach the host in order.
 */
export function setUnloading(on: boolean): void {
  unloading = on;
}

export interface TextStorage {
  getItem(name: string): Promise<string | null>;
  setItem(name: string, value: string): Promise<void>;
  removeItem(name: string): Promise<void>;
}

/** The host found the file damaged, kept it aside and started afresh: say so once. */
function reportRecovery(file: string, store: NativeStore): NativeStore {
  if (store.recovered) {
    const message = `The store file was damaged (${store.recovered.reason}); it was kept as ${store.recovered.movedTo}.`;
    reportRuntimeError(new Error(message), '[persist]');
    usePersistenceStatus.getState().report({ key: file, kind: 'recovered', message });
  }
  return store;
}

/**
 * Text storage over one store file. A key missing from the file is looked up
 * once per run in `previous` (the storage that held it before) and, when
 * found there, moved into this file.
 */
export function createTextStorage(file: string, previous?: TextStorage): TextStorage {
  let handle: Promise<NativeStore> | null = null;
  /** The handle once it is there, for the writes that cannot wait for a promise. */
  let loaded: NativeStore | null = null;
  const lookedUp = new Set<string>();
  const storeHandle = (): Promise<NativeStore> => {
    handle ??= platformService.openStore(file).then(
      (store) => (loaded = reportRecovery(file, store)),
      (cause: unknown) => {
        const error = new StoreUnavailableError(cause);
        reportRuntimeError(error, '[persist]');
        throw error;
      },
    );
    return handle;
  };
  return {
    async getItem(name) {
      const store = await storeHandle();
      const value = await store.get(name);
      if (value !== undefined && value !== null) return value as string;
      if (lookedUp.has(name)) return null;
      lookedUp.add(name);
      const earlier = previous ? await previous.getItem(name) : legacyLocalValue(name);
      if (earlier === null) return null;
      await store.set(name, earlier);
      await store.save();
      // Moved, not copied: the old file no longer carries (and rewrites) it.
      if (previous) await previous.removeItem(name);
      return earlier;
    },
    async setItem(name, value) {
      if (unloading && loaded?.setAndSaveNow) {
        loaded.setAndSaveNow(name, value);
        return;
      }
      const store = await storeHandle();
      await store.set(name, value);
      await store.save();
    },
    async removeItem(name) {
      const store = await storeHandle();
      await store.delete(name);
      await store.save();
    },
  };
}

// Earlier builds kept the stores in local storage: a value found there is
// copied into the file once. The local-storage entry stays.
function legacyLocalValue(name: string): string | null {
  return window.localStorage.getItem(name);
}

export const textStorage: TextStorage = createTextStorage(STORE_FILE);
