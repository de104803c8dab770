import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';

async function freshStore() {
  vi.resetModules();
  const mod = await import('./blockedUsersStore');
  await flushPlatform();
  return mod.useBlockedUsersStore;
}

describe('blocked posters', () => {
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
  });

  it('blocks an ID on every board; blocking it again from another board changes nothing', async () => {
    const store = await freshStore();
    const s = () => store.getState();
    s().blockUser('Ab12', 'g');
    s().blockUser('Ab12', 'a', 'again');
    s().blockUser('Cd34', 'a', 'spam');
    expect(s().blocked.map(({ id, boardId, reason }) => ({ id, boardId, reason }))).toEqual([
      { id: 'Cd34', boardId: 'a', reason: 'spam' },
      { id: 'Ab12', boardId: 'g', reason: undefined },
    ]);
    expect(s().blocked[1]).not.toHaveProperty('reason');
    expect([s().isBlocked('Ab12'), s().isBlocked('ab12'), s().isBlocked(undefined), s().count()]).toEqual([true, false, false, 2]);
  });

  it('ignores an empty ID, which would hide every post without one', async () => {
    const store = await freshStore();
    store.getState().blockUser('', 'g');
    expect([store.getState().count(), store.getState().isBlocked('')]).toEqual([0, false]);
  });

  it('unblocks one ID or all of them, and keeps the list across a restart', async () => {
    let store = await freshStore();
    store.getState().blockUser('Ab12', 'g');
    store.getState().blockUser('Cd34', 'g');
    store.getState().unblockUser('Ab12');
    await flushPlatform();
    store = await freshStore();
    expect(store.getState().blocked.map((b) => b.id)).toEqual(['Cd34']);
    store.getState().clearAll();
    expect(store.getState().count()).toBe(0);
  });
});
