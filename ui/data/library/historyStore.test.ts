import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import type { HistoryEntry } from './historyStore';

const KEY = 'driftwell-history-v1';

async function freshStore() {
  vi.resetModules();
  const mod = await import('./historyStore');
  await flushPlatform();
  return mod;
}

function entry(boardId: string, threadNo: number, extra: Partial<HistoryEntry> = {}): HistoryEntry {
  return {
    id: `${boardId}/${threadNo}`,
    boardId,
    threadNo,
    lastPostNo: threadNo,
    totalPosts: 1,
    timestamp: 0,
    title: `t${threadNo}`,
    lastReadPostNo: threadNo,
    ...extra,
  };
}

describe('reading history', () => {
  beforeEach(() => {
    fakePlatform.reset();
    localStorage.clear();
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000_000);
  });

  it('puts new entries first, stamps them, and moves a re-opened thread to the front with its new fields', async () => {
    const { useHistoryStore: store } = await freshStore();
    store.getState().addEntry(entry('g', 1));
    vi.setSystemTime(1_000_100);
    store.getState().addEntry(entry('g', 2));
    store.getState().addEntry(entry('a', 1));
    vi.setSystemTime(1_000_200);
    store.getState().addEntry(entry('g', 1, { totalPosts: 40, title: 'new title', timestamp: 5 }));
    const { entries } = store.getState();
    expect(entries.map((e) => [e.id, e.timestamp])).toEqual([
      ['g/1', 1_000_200],
      ['a/1', 1_000_100],
      ['g/2', 1_000_100],
    ]);
    expect(entries[0]).toMatchObject({ totalPosts: 40, title: 'new title' });
    expect(store.getState().getEntry('a', 1)?.id).toBe('a/1');
    expect(store.getState().getEntry('a', 2)).toBeUndefined();

    store.getState().removeEntry('a', 1);
    expect(store.getState().entries.map((e) => e.id)).toEqual(['g/1', 'g/2']);
    store.getState().clearHistory();
    expect(store.getState().entries).toEqual([]);
  });

  it('keeps the newest 500 entries, in memory and in the file', async () => {
    const { useHistoryStore: store, MAX_HISTORY_ENTRIES } = await freshStore();
    const full = Array.from({ length: 500 }, (_, i) => entry('g', 500 - i, { timestamp: 500 - i }));
    store.setState({ entries: full });
    store.getState().addEntry(entry('g', 501));
    store.getState().addEntry(entry('g', 250)); // already there: the length stays
    await flushPlatform();
    const { entries } = store.getState();
    expect(entries).toHaveLength(MAX_HISTORY_ENTRIES);
    expect(entries.slice(0, 3).map((e) => e.threadNo)).toEqual([250, 501, 500]);
    expect(entries.some((e) => e.threadNo === 1)).toBe(false);
    const saved = JSON.parse(fakePlatform.storeFile().saved.get(KEY) as string);
    expect(saved.state.entries).toHaveLength(500);
    expect(saved.state.entries[0].threadNo).toBe(250);
  });

  it('builds the thread page entry from the loaded posts', async () => {
    const { historyEntryFor } = await freshStore();
    const posts = [
      { no: 10, com: `${'x'.repeat(70)}`, tim: 1234, ext: '.jpg' },
      { no: 11, resto: 10 },
      { no: 15, resto: 10 },
    ];
    expect(historyEntryFor('g', 10, posts)).toEqual({
      id: 'g/10',
      boardId: 'g',
      threadNo: 10,
      lastPostNo: 15,
      totalPosts: 3,
      timestamp: 1_000_000,
      thumbnail: expect.stringMatching(/\/g\/1234s\.jpg$/),
      title: 'x'.repeat(60),
      lastReadPostNo: 15,
    });
    expect(historyEntryFor('g', 10, [{ no: 10, sub: 'A &amp; B' }])).not.toHaveProperty('thumbnail');
    expect(historyEntryFor('g', 10, [{ no: 10, sub: 'A &amp; B' }]).title).toBe('A & B');
  });

  it.each([
    ['no tim', { no: 10, ext: '.jpg' }],
    ['no ext', { no: 10, tim: 1234 }],
    ['a deleted file', { no: 10, tim: 1234, ext: '.jpg', filedeleted: 1 }],
  ])('stores no thumbnail for an opening post with %s', async (_name, op) => {
    const { historyEntryFor } = await freshStore();
    expect(historyEntryFor('g', 10, [op])).not.toHaveProperty('thumbnail');
  });
});
