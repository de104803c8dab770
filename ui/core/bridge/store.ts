// The binding of the shell's key-value store service, for the persistence
// adapter: one handle per store file, its values kept by the host.
import { invoke, post } from './ipc';

/** Set when the file did not parse: the host moved it aside and started the store empty. */
export interface StoreRecovery {
  movedTo: string;
  reason: string;
}

export interface StoreHandle {
  readonly path: string;
  readonly recovered: StoreRecovery | null;
  /** The value held for the key; undefined when the key is absent. */
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  /** Whether the key was there. */
  delete(key: string): Promise<boolean>;
  /** Resolves once the file on disk holds every value set before. */
  save(): Promise<void>;
  /** Sends the set and then the save at once, without waiting: for writes while the page unloads. */
  setAndSaveNow(key: string, value: unknown): void;
}

/** Loads a store file by its plain name in the app-data folder ("app-data.json"). */
export async function load(path: string): Promise<StoreHandle> {
  const { rid, recovered } = await invoke<{ rid: number; recovered: StoreRecovery | null }>('store|load', { path });
  return {
    path,
    recovered: recovered ?? null,
    async get(key) {
      const [value, exists] = await invoke<[unknown, boolean]>('store|get', { rid, key });
      return exists ? value : undefined;
    },
    async set(key, value) {
      await invoke('store|set', { rid, key, value: value === undefined ? null : value });
    },
    delete: (key) => invoke<boolean>('store|delete', { rid, key }),
    async save() {
      await invoke('store|save', { rid });
    },
    setAndSaveNow(key, value) {
      post('store|set', { rid, key, value: value === undefined ? null : value });
      post('store|save', { rid });
    },
  };
}
