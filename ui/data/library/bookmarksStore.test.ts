import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import type { Bookmark } from './bookmarksStore';

const KEY = 'driftwell-bookmarks-v1';

async function freshStore() {
  vi.resetModules();
  const mod = await import('./bookmarksStore');
  await flushPlatform();
  return mod;
}

const mark = (boardId: string, postNo: number): Bookmark => ({
  id: `${boardId}/${postNo}`,
  boardId,
  threadNo: 1,
  postNo,
  timestamp: postNo,
  postSnippet: '',
});

describe('bookmarks', () => {
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
  });

  it('keeps one bookmark per board and post, newest first, and toggles it off', async () => {
    const { useBookmarksStore: store } = await freshStore();
    const s = () => store.getState();
    s().addBookmark(mark('g', 5));
    s().addBookmark(mark('g', 5));
    s().toggleBookmark(mark('a', 5));
    s().addBookmark(mark('g', 6));
    expect(s().bookmarks.map((b) => b.id)).toEqual(['g/6', 'a/5', 'g/5']);
    expect([s().isBookmarked(5, 'g'), s().isBookmarked(5, 'a'), s().isBookmarked(5, 'v')]).toEqual([true, true, false]);
    s().toggleBookmark(mark('g', 5));
    s().removeBookmark(99, 'g');
    expect(s().bookmarks.map((b) => b.id)).toEqual(['g/6', 'a/5']);
    expect([...s().bookmarkIds].sort()).toEqual(['a/5', 'g/6']);
    s().replaceBookmarks([]);
    expect([s().bookmarks, s().bookmarkIds.size]).toEqual([[], 0]);
  });

  it('answers isBookmarked for the stored list after a restart, without storing the set', async () => {
    let mod = await freshStore();
    mod.useBookmarksStore.getState().addBookmark(mark('g', 5));
    await flushPlatform();
    mod = await freshStore();
    expect(mod.useBookmarksStore.getState().isBookmarked(5, 'g')).toBe(true);
    const saved = JSON.parse(fakePlatform.storeFile().saved.get(KEY) as string);
    expect(Object.keys(saved.state)).toEqual(['bookmarks']);
  });

  it('builds the post header bookmark: thread from resto, thumbnail only with a file', async () => {
    const { bookmarkFor } = await freshStore();
    expect(bookmarkFor('g', { no: 12, resto: 10, tim: 77, ext: '.png' }, 1_000)).toEqual({
      id: 'g/12',
      boardId: 'g',
      threadNo: 10,
      postNo: 12,
      timestamp: 1_000,
      thumbnailUrl: expect.stringMatching(/\/g\/77s\.jpg$/),
      postSnippet: '',
    });
    const op = bookmarkFor('g', { no: 10, resto: 0 }, 1_000);
    expect(op.threadNo).toBe(10);
    expect(op).not.toHaveProperty('thumbnailUrl');
    for (const post of [
      { no: 12, resto: 10, tim: 77 },
      { no: 12, resto: 10, tim: 77, ext: '.png', filedeleted: 1 },
    ]) {
      expect(bookmarkFor('g', post, 1_000)).not.toHaveProperty('thumbnailUrl');
    }
  });
});
