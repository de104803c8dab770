// The threads the user has opened, newest first, at most 500. Persisted
// under "driftwell-history-v1". The thread page writes an entry after every
// change of the loaded posts.
import { createPersistedStore } from '../../core/persist/persistedStore';
import { persistKeys } from '../../core/persist/persistKeys';
import { apiConfig, postHasFile } from '../api';
import { createHydrationGate } from '../../core/persist/hydrationGate';
import type { Post } from '../api';
import { threadTitle } from '../thread';

export const MAX_HISTORY_ENTRIES = 500;

export interface HistoryEntry {
  id: string;
  boardId: string;
  threadNo: number;
  lastPostNo: number;
  totalPosts: number;
  /** Set by the store on every write. */
  timestamp: number;
  thumbnail?: string;
  title: string;
  lastReadPostNo: number;
}

interface PersistedHistory {
  entries: HistoryEntry[];
}

export interface HistoryState extends PersistedHistory {
  addEntry(entry: HistoryEntry): void;
  removeEntry(boardId: string, threadNo: number): void;
  clearHistory(): void;
  getEntry(boardId: string, threadNo: number): HistoryEntry | undefined;
}

/** The history entry of a loaded thread, as the thread page writes it (the last post counts as read). */
export function historyEntryFor(boardId: string, threadNo: number, posts: Post[]): HistoryEntry {
  const op = posts[0];
  const last = posts[posts.length - 1];
  const lastPostNo = last?.no ?? threadNo;
  const entry: HistoryEntry = {
    id: `${boardId}/${threadNo}`,
    boardId,
    threadNo,
    lastPostNo,
    totalPosts: posts.length,
    timestamp: Date.now(),
    title: threadTitle(op),
    lastReadPostNo: lastPostNo,
  };
  if (postHasFile(op)) entry.thumbnail = apiConfig.thumbnailUrl(boardId, op.tim, op.archive_thumb_url);
  return entry;
}

const same = (e: HistoryEntry, boardId: string, threadNo: number) => e.boardId === boardId && e.threadNo === threadNo;

const gate = createHydrationGate();

export const useHistoryStore = createPersistedStore<HistoryState, PersistedHistory>({
  key: persistKeys.history,
  partialize: (s) => ({ entries: s.entries.slice(0, MAX_HISTORY_ENTRIES) }),
  create: (set, get) => ({
    entries: [],
    addEntry: (entry) =>
      gate.run(() =>
        set((s) => {
          const written: HistoryEntry = { ...entry, timestamp: Date.now() };
          if (!s.entries.some((e) => same(e, entry.boardId, entry.threadNo))) {
            return { entries: [written, ...s.entries].slice(0, MAX_HISTORY_ENTRIES) };
          }
          // The replaced entry goes first, then the list is ordered by time (a
          // stable sort, so entries written in the same millisecond keep it first).
          const others = s.entries.filter((e) => !same(e, entry.boardId, entry.threadNo));
          const entries = [written, ...others].sort((a, b) => b.timestamp - a.timestamp);
          return { entries: entries.slice(0, MAX_HISTORY_ENTRIES) };
        }),
      ),
    removeEntry: (boardId, threadNo) =>
      gate.run(() => set((s) => ({ entries: s.entries.filter((e) => !same(e, boardId, threadNo)) }))),
    clearHistory: () => gate.run(() => set({ entries: [] })),
    getEntry: (boardId, threadNo) => get().entries.find((e) => same(e, boardId, threadNo)),
  }),
});

gate.attach(useHistoryStore.hydration);
