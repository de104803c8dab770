// Saved searches and their matches. Persisted under
// "driftwell-filter-watcher-v1" (patterns, the newest 50 matches, the time of
// the last scan). The scan itself comes with the saved-search watcher.
import { createPersistedStore } from '../shell/persist/persistedStore';
import { persistKeys } from '../shell/persist/persistKeys';

export const MAX_PERSISTED_MATCHES = 50;

export interface WatcherPattern {
  id: string;
  enabled: boolean;
  [field: string]: unknown;
}

export interface WatcherMatch {
  id: string;
  seen: boolean;
  [field: string]: unknown;
}

interface PersistedWatcher {
  patterns: WatcherPattern[];
  matches: WatcherMatch[];
  lastScanAt: number | null;
}

export interface FilterWatcherState extends PersistedWatcher {
  scanning: boolean;
  /** Scans the boards of every enabled saved search; never fails towards the caller. */
  scanAll(): Promise<void>;
  unseenCount(): number;
}

export const useFilterWatcherStore = createPersistedStore<FilterWatcherState, PersistedWatcher>({
  key: persistKeys.filterWatcher,
  partialize: (s) => ({
    patterns: s.patterns,
    matches: s.matches.slice(0, MAX_PERSISTED_MATCHES),
    lastScanAt: s.lastScanAt,
  }),
  create: (_set, get) => ({
    patterns: [],
    matches: [],
    lastScanAt: null,
    scanning: false,
    scanAll: async () => {
      const s = get();
      if (s.scanning || !s.patterns.some((p) => p.enabled)) return;
    },
    unseenCount: () => get().matches.filter((m) => !m.seen).length,
  }),
});
