// Blocked poster IDs, newest first. A blocked ID hides that poster's posts
// on every board; the board it was blocked on is only shown. Persisted under
// "driftwell-blocked-users-v1".
import { createPersistedStore } from '../../core/persist/persistedStore';
import { persistKeys } from '../../core/persist/persistKeys';
import { createHydrationGate } from '../../core/persist/hydrationGate';

export interface BlockedUser {
  id: string;
  boardId: string;
  blockedAt: number;
  reason?: string;
}

interface PersistedBlockedUsers {
  blocked: BlockedUser[];
}

export interface BlockedUsersState extends PersistedBlockedUsers {
  blockUser(id: string, boardId: string, reason?: string): void;
  unblockUser(id: string): void;
  isBlocked(id: string | undefined): boolean;
  clearAll(): void;
  count(): number;
}

const gate = createHydrationGate();

export const useBlockedUsersStore = createPersistedStore<BlockedUsersState, PersistedBlockedUsers>({
  key: persistKeys.blockedUsers,
  partialize: (s) => ({ blocked: s.blocked }),
  create: (set, get) => ({
    blocked: [],
    blockUser: (id, boardId, reason) =>
      gate.run(() =>
        set((s) => {
          // A post without a poster ID has nothing to block: an empty ID would hide every such post.
          if (!id || s.blocked.some((b) => b.id === id)) return s;
          const entry: BlockedUser = { id, boardId, blockedAt: Date.now() };
          if (reason !== undefined) entry.reason = reason;
          return { blocked: [entry, ...s.blocked] };
        }),
      ),
    unblockUser: (id) => gate.run(() => set((s) => ({ blocked: s.blocked.filter((b) => b.id !== id) }))),
    isBlocked: (id) => !!id && get().blocked.some((b) => b.id === id),
    clearAll: () => gate.run(() => set({ blocked: [] })),
    count: () => get().blocked.length,
  }),
});

gate.attach(useBlockedUsersStore.hydration);
