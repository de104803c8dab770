// The watched threads, newest first, with the posts seen and the posts last
// counted. Persisted under "driftwell-watchlist-v1". The update check asks
// for at most 5 threads at a time and applies each batch in one change.
import { createPersistedStore } from '../../core/persist/persistedStore';
import { persistKeys } from '../../core/persist/persistKeys';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { apiConfig, fetchThreadPosts } from '../api';
import { createHydrationGate } from '../../core/persist/hydrationGate';
import type { Post } from '../api';
import { threadTitle } from '../thread';

export const WATCH_CHECK_BATCH = 5;

export interface WatchlistEntry {
  id: string;
  boardId: string;
  threadNo: number;
  title: string;
  thumbnail?: string;
  lastSeenReplyCount: number;
  currentReplyCount: number;
  addedAt: number;
  lastCheckedAt: number;
  archived?: boolean;
}

interface PersistedWatchlist {
  threads: WatchlistEntry[];
}

export interface WatchlistState extends PersistedWatchlist {
  addThread(boardId: string, threadNo: number, posts: Post[]): void;
  removeThread(id: string): void;
  isWatching(boardId: string, threadNo: number): boolean;
  markSeen(id: string): void;
  totalUnread(): number;
  /** Re-counts every watched thread that is not archived; never fails. */
  checkForUpdates(): Promise<void>;
}

export function unreadCount(entry: WatchlistEntry): number {
  return Math.max(0, entry.currentReplyCount - entry.lastSeenReplyCount);
}

const gate = createHydrationGate();

// Checks may overlap (the page starts one each time it opens, and the button
// another). Every request is numbered when it is sent, and an answer is
// applied only when no later request's answer for the same thread has been:
// an older answer never replaces newer counts or the archived flag.
let requestsSent = 0;
const appliedRequest = new Map<string, number>();

export const useWatchlistStore = createPersistedStore<WatchlistState, PersistedWatchlist>({
  key: persistKeys.watchlist,
  partialize: (s) => ({ threads: s.threads }),
  create: (set, get) => ({
    threads: [],

    addThread: (boardId, threadNo, posts) =>
      gate.run(() =>
        set((s) => {
          const id = `${boardId}/${threadNo}`;
          if (s.threads.some((t) => t.id === id)) return s;
          const op = posts[0];
          const now = Date.now();
          const entry: WatchlistEntry = {
            id,
            boardId,
            threadNo,
            title: threadTitle(op),
            lastSeenReplyCount: posts.length,
            currentReplyCount: posts.length,
            addedAt: now,
            lastCheckedAt: now,
          };
          if (op?.tim !== undefined && op.tim !== null) {
            entry.thumbnail = apiConfig.thumbnailUrl(boardId, op.tim, op.archive_thumb_url);
          }
          return { threads: [entry, ...s.threads] };
        }),
      ),

    removeThread: (id) => gate.run(() => set((s) => ({ threads: s.threads.filter((t) => t.id !== id) }))),

    isWatching: (boardId, threadNo) => get().threads.some((t) => t.boardId === boardId && t.threadNo === threadNo),

    markSeen: (id) =>
      gate.run(() =>
        set((s) => {
          const entry = s.threads.find((t) => t.id === id);
          if (!entry || entry.lastSeenReplyCount === entry.currentReplyCount) return s;
          return { threads: s.threads.map((t) => (t === entry ? { ...t, lastSeenReplyCount: t.currentReplyCount } : t)) };
        }),
      ),

    totalUnread: () => get().threads.reduce((sum, t) => sum + unreadCount(t), 0),

    checkForUpdates: async () => {
      // The watched threads and the request mode are known only once both stores have loaded.
      await Promise.all([useWatchlistStore.hydration.settled, useSettingsStore.hydration.settled]);
      const due = get().threads.filter((t) => t.archived !== true);
      if (due.length === 0) return;
      const { showNsfw, selectedSource } = useSettingsStore.getState();
      for (let start = 0; start < due.length; start += WATCH_CHECK_BATCH) {
        const batch = due.slice(start, start + WATCH_CHECK_BATCH);
        const sent = batch.map(() => ++requestsSent);
        const answers = await Promise.allSettled(
          batch.map((t) => fetchThreadPosts(t.boardId, t.threadNo, showNsfw, selectedSource, 'background')),
        );
        const counted = new Map<string, Post[]>();
        batch.forEach((t, i) => {
          const answer = answers[i];
          if (answer.status !== 'fulfilled' || (appliedRequest.get(t.id) ?? 0) > sent[i]) return;
          appliedRequest.set(t.id, sent[i]);
          counted.set(t.id, answer.value);
        });
        if (counted.size === 0) continue;
        const now = Date.now();
        set((s) => ({
          threads: s.threads.map((t) => {
            const posts = counted.get(t.id);
            if (!posts) return t;
            return { ...t, currentReplyCount: posts.length, lastCheckedAt: now, archived: posts[0]?.archived === 1 };
          }),
        }));
      }
    },
  }),
});

gate.attach(useWatchlistStore.hydration);
