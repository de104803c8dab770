// Text storage over the store file, shared by every persisted store. The
// binding module, the handle and the file load happen once per run; a
// failure there is shared by every later call, without a new attempt.
import { platformService, type NativeStore } from '../platformService';
import { reportRuntimeError } from '../errorLog';
import { STORE_FILE } from './persistKeys';
import { usePersistenceStatus } from './persistenceStatus';

/** The store file could not be opened at all (outside the host, or the service failed). */
export class StoreUnavailableError extends Error {
  constructor(cause: unknown) {
    super(`The store file could not be loaded: ${cause instanceof Error ? cause.message : String(cause)}`, { cause });
    this.name = 'StoreUnavailableError';
  }
}

let handle: Promise<NativeStore> | null = null;
const lookedUpInLocalStorage = new Set<string>();

/** The host found the file damaged, kept it aside and started afresh: say so once. */
function reportRecovery(store: NativeStore): NativeStore {
  if (store.recovered) {
    const message = `The store file was damaged (${store.recovered.reason}); it was kept as ${store.recovered.movedTo}.`;
    reportRuntimeError(new Error(message), '[persist]');
    usePersistenceStatus.getState().report({ key: STORE_FILE, kind: 'recovered', message });
  }
  return store;
}

function storeHandle(): Promise<NativeStore> {
  handle ??= platformService.openStore(STORE_FILE).then(reportRecovery, (cause: unknown) => {
    const error = new StoreUnavailableError(cause);
    reportRuntimeError(error, '[persist]');
    throw error;
  });
  return handle;
}

export interface TextStorage {
  getItem(name: string): Promise<string | null>;
  setItem(name: string, value: string): Promise<void>;
  removeItem(name: string): Promise<void>;
}

export const textStorage: TextStorage = {
  async getItem(name) {
    const store = await storeHandle();
    const value = await store.get(name);
    if (value !== undefined && value !== null) return value as string;
    if (lookedUpInLocalStorage.has(name)) return null;
    lookedUpInLocalStorage.add(name);
    // Earlier builds kept the stores in local storage: copy a value found
    // there into the file once. The local-storage entry stays.
    const legacy = window.localStorage.getItem(name);
    if (legacy === null) return null;
    await store.set(name, legacy);
    await store.save();
    return legacy;
  },
  async setItem(name, value) {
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
