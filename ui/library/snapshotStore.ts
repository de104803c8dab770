// The thread snapshots saved locally ("archives"), newest first, at most 25,
// persisted under "driftwell-archives-v1". For now this holds only the stored
// list, read by the Settings page's count; saving, listing and merging
// snapshots come with the local library.
import { createPersistedStore } from '../shell/persist/persistedStore';
import { persistKeys } from '../shell/persist/persistKeys';

export const MAX_SNAPSHOTS = 25;

/** One saved thread. Only its id is relied on until snapshots are written. */
export interface ArchiveSnapshot {
  id: string;
  [field: string]: unknown;
}

interface PersistedSnapshots {
  snapshots: ArchiveSnapshot[];
  maxSnapshots: number;
}

export type ArchiveState = PersistedSnapshots;

export const useArchiveStore = createPersistedStore<ArchiveState, PersistedSnapshots>({
  key: persistKeys.archives,
  partialize: (s) => ({ snapshots: s.snapshots, maxSnapshots: s.maxSnapshots }),
  create: () => ({ snapshots: [], maxSnapshots: MAX_SNAPSHOTS }),
  // A stored value that is no list counts as none.
  merge: (stored, current) => ({
    ...current,
    snapshots: Array.isArray(stored?.snapshots) ? stored.snapshots : current.snapshots,
  }),
});
