// Every persisted store of the page is made here: a zustand store in the
// persist layer over persistStorage, under its key, with these rules:
// - hydration starts when the store is created (one read of its key);
// - writes made before the stored value has loaded are held back; once it has
//   loaded, the fields changed meanwhile are merged over the stored ones and
//   the result is written once;
// - a stored value that cannot be loaded leaves the store with its defaults,
//   the file as it is (the store writes nothing more this run) and a notice;
// - a failed write is recorded in the runtime error log, never left as an
//   unhandled rejection.
import { create, type Mutate, type StateCreator, type StoreApi, type UseBoundStore } from 'zustand';
import { persist, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { reportRuntimeError } from '../errors/errorLog';
import { persistStorage, persistStorageIn } from './persistStorage';
import { usePersistenceStatus } from './persistenceStatus';
import { StoreUnavailableError } from './textStorage';
import type { PersistKey } from './persistKeys';

export type HydrationPhase = 'pending' | 'ready' | 'failed';

export interface Hydration {
  phase(): HydrationPhase;
  /** Resolves once the stored value has loaded or failed to load. */
  settled: Promise<HydrationPhase>;
}

export interface PersistedStoreSpec<S, P> {
  key: PersistKey;
  /** A store file of its own (a plain file name); default: the main store file. */
  file?: string;
  create: StateCreator<S, [['zustand/persist', unknown]], []>;
  /** The persisted fields, in the order they are written. */
  partialize: (state: S) => P;
  /**
   * Builds the loaded state. `stored` is the stored fields (undefined when
   * nothing is stored), `current` the state at load time, `early` the
   * persisted fields changed before the load finished. Default: current,
   * then stored, then early over it.
   */
  merge?: (stored: Partial<P> | undefined, current: S, early: Partial<S>) => S;
  /** Runs when the stored value cannot be loaded (the store keeps its defaults). */
  onLoadFailed?: (store: StoreApi<S>) => void;
}

export type PersistedStore<S, P> = UseBoundStore<Mutate<StoreApi<S>, [['zustand/persist', P]]>> & {
  hydration: Hydration;
};

// Every write of every persisted store until it has been answered (or has failed).
const pendingWrites = new Set<Promise<void>>();

/** Resolves once every write issued so far, and every one issued meanwhile, has been answered. */
export async function whenWritesSettled(): Promise<void> {
  while (pendingWrites.size > 0) await Promise.all([...pendingWrites]);
}

function tracked(write: Promise<void>): Promise<void> {
  pendingWrites.add(write);
  void write.then(() => pendingWrites.delete(write));
  return write;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function defaultMerge<S>(stored: object | undefined, current: S, early: Partial<S>): S {
  return { ...current, ...stored, ...early };
}

export function createPersistedStore<S extends object, P extends object>(
  spec: PersistedStoreSpec<S, P>,
): PersistedStore<S, P> {
  const { key } = spec;
  const fileStorage = spec.file ? persistStorageIn(spec.file) : persistStorage;
  let phase: HydrationPhase = 'pending';
  let held = false;
  let initial: S | undefined;
  let resolveSettled: (phase: HydrationPhase) => void = () => {};
  const settled = new Promise<HydrationPhase>((resolve) => (resolveSettled = resolve));

  const guarded = (kind: 'save', run: () => unknown): Promise<void> =>
    Promise.resolve()
      .then(run)
      .then(
        () => undefined,
        (error: unknown) => {
          if (!(error instanceof StoreUnavailableError)) {
            reportRuntimeError(new Error(`Saving ${key} failed: ${messageOf(error)}`), '[persist]');
          }
          usePersistenceStatus.getState().report({ key, kind, message: messageOf(error) });
        },
      );

  const write = (value: StorageValue<P>) => tracked(guarded('save', () => fileStorage.setItem(key, value)));

  const storage: PersistStorage<P> = {
    getItem: (name) => fileStorage.getItem(name) as Promise<StorageValue<P> | null>,
    setItem: (_name, value) => {
      if (phase === 'ready') return write(value);
      if (phase === 'pending') held = true;
      // failed: the file keeps what it holds.
    },
    removeItem: (name) => guarded('save', () => fileStorage.removeItem(name)),
  };

  const creator: StateCreator<S, [['zustand/persist', unknown]], []> = (set, get, api) =>
    (initial = spec.create(set, get, api));

  const changedEarly = (current: S): Partial<S> => {
    const early: Partial<S> = {};
    if (!initial) return early;
    for (const field of Object.keys(spec.partialize(initial)) as (keyof S)[]) {
      if (!Object.is(current[field], initial[field])) early[field] = current[field];
    }
    return early;
  };

  const useStore = create<S>()(
    persist<S, [], [], P>(creator, {
      name: key,
      storage,
      partialize: spec.partialize,
      merge: (stored, current) =>
        (spec.merge ?? defaultMerge)(stored as Partial<P> | undefined, current, changedEarly(current)),
      onRehydrateStorage: () => (state, error) => {
        if (state !== undefined) {
          phase = 'ready';
          resolveSettled(phase);
          if (held) {
            held = false;
            void write({ state: spec.partialize(useStore.getState()), version: 0 });
          }
          return;
        }
        phase = 'failed';
        held = false;
        if (!(error instanceof StoreUnavailableError)) {
          reportRuntimeError(new Error(`Loading ${key} failed: ${messageOf(error)}`), '[persist]');
        }
        usePersistenceStatus.getState().report({ key, kind: 'load', message: messageOf(error) });
        spec.onLoadFailed?.(useStore);
        resolveSettled(phase);
      },
    }),
  );

  return Object.assign(useStore, { hydration: { phase: () => phase, settled } });
}
