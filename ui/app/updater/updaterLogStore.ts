// The updater's diagnostic log: newest first, at most 200 entries, persisted
// under "driftwell-updater-log-v1". The banner logs its first check before
// the stored log has loaded; such early entries are merged with the stored
// ones by time instead of replacing them.
import { createPersistedStore } from '../../core/persist/persistedStore';
import { persistKeys } from '../../core/persist/persistKeys';
import { persistStorage } from '../../core/persist/persistStorage';

export const MAX_UPDATER_LOG_ENTRIES = 200;

export type UpdaterLogLevel = 'info' | 'success' | 'warn' | 'error';

export type UpdaterLogEvent =
  | 'check.start'
  | 'check.available'
  | 'check.error'
  | 'install.start'
  | 'install.done'
  | 'install.error'
  | 'relaunch.start'
  | 'relaunch.error'
  | 'repair.run'
  | 'manual.check'
  | 'manual.available'
  | 'manual.none'
  | 'manual.error';

export interface UpdaterLogEntry {
  id: string;
  timestamp: number;
  level: UpdaterLogLevel;
  event: UpdaterLogEvent;
  message: string;
}

interface PersistedUpdaterLog {
  entries: UpdaterLogEntry[];
}

export interface UpdaterLogState extends PersistedUpdaterLog {
  addEntry(level: UpdaterLogLevel, event: UpdaterLogEvent, message: string): void;
  clear(): void;
}

export function newLogEntryId(now = Date.now()): string {
  return `upd_${now.toString(36)}_${Math.random().toString(36).slice(2, 8)}`;
}

// A clear before the stored log has loaded also drops the stored entries from
// before it.
let clearedAt: number | null = null;

/** Stored and early entries together: newest first, each id once, at most 200. */
export function mergeLogEntries(stored: UpdaterLogEntry[], early: UpdaterLogEntry[]): UpdaterLogEntry[] {
  const seen = new Set<string>();
  const kept = stored.filter((e) => clearedAt === null || e.timestamp > clearedAt);
  return [...early, ...kept]
    .filter((e) => (seen.has(e.id) ? false : (seen.add(e.id), true)))
    .sort((a, b) => b.timestamp - a.timestamp)
    .slice(0, MAX_UPDATER_LOG_ENTRIES);
}

export const useUpdaterLogStore = createPersistedStore<UpdaterLogState, PersistedUpdaterLog>({
  key: persistKeys.updaterLog,
  partialize: (s) => ({ entries: s.entries }),
  create: (set) => ({
    entries: [],
    addEntry: (level, event, message) =>
      set((s) => {
        const timestamp = Date.now();
        const entry: UpdaterLogEntry = { id: newLogEntryId(timestamp), timestamp, level, event, message };
        return { entries: [entry, ...s.entries].slice(0, MAX_UPDATER_LOG_ENTRIES) };
      }),
    clear: () => {
      if (useUpdaterLogStore.hydration.phase() === 'pending') clearedAt = Date.now();
      set({ entries: [] });
    },
  }),
  merge: (stored, current) => ({
    ...current,
    ...stored,
    entries: mergeLogEntries(Array.isArray(stored?.entries) ? stored.entries : [], current.entries),
  }),
});

/**
 * Resolves once every entry logged so far is in the saved store file. The
 * banner awaits it before a restart, whose request would otherwise overtake
 * the store writes of the last entries. Does nothing when the stored log
 * could not be loaded (the store then writes nothing).
 */
export async function flushUpdaterLog(): Promise<void> {
  if ((await useUpdaterLogStore.hydration.settled) !== 'ready') return;
  const { entries } = useUpdaterLogStore.getState();
  await persistStorage.setItem(persistKeys.updaterLog, { state: { entries }, version: 0 });
}
