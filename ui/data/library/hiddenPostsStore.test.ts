import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';

const KEY = 'driftwell-hidden-posts-v1';

async function freshStore() {
  vi.resetModules();
  const mod = await import('./hiddenPostsStore');
  await flushPlatform();
  return mod;
}

describe('hidden posts', () => {
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
  });

  it('hides a post once per board, unhides it, and counts', async () => {
    const { useHiddenPostsStore: store } = await freshStore();
    const s = () => store.getState();
    s().hidePost('g', 5, 1, 'first');
    s().hidePost('g', 5, 1, 'again');
    s().hidePost('a', 5, 2, 'other board');
    expect(s().hiddenPosts.map((h) => [h.boardId, h.postNo, h.snippet])).toEqual([
      ['a', 5, 'other board'],
      ['g', 5, 'first'],
    ]);
    expect([s().isHidden('g', 5), s().isHidden('a', 5), s().isHidden('g', 6), s().count()]).toEqual([true, true, false, 2]);
    s().unhidePost('g', 5);
    s().unhidePost('g', 404);
    expect([s().isHidden('g', 5), s().isHidden('a', 5)]).toEqual([false, true]);
    s().clearAll();
    expect(s().count()).toBe(0);
  });

  it('keeps the newest 500: hiding a 501st post shows the oldest again', async () => {
    const { useHiddenPostsStore: store, MAX_HIDDEN_POSTS } = await freshStore();
    for (let no = 1; no <= 501; no++) store.getState().hidePost('g', no, 1, '');
    await flushPlatform();
    expect(store.getState().count()).toBe(MAX_HIDDEN_POSTS);
    expect(store.getState().hiddenPosts[0].postNo).toBe(501);
    expect(store.getState().isHidden('g', 1)).toBe(false);
    const saved = JSON.parse(fakePlatform.storeFile().saved.get(KEY) as string);
    expect(saved.state.hiddenPosts).toHaveLength(500);
  });
});
