import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import type { Post } from '../api';

const KEY = 'driftwell-archives-v1';

async function freshStore({ flush = true } = {}) {
  vi.resetModules();
  const mod = await import('./snapshotStore');
  if (flush) await flushPlatform();
  return mod;
}

/** A thread of n posts: the opening post, then replies numbered after it. */
const thread = (threadNo: number, n: number, op: Partial<Post> = {}): Post[] =>
  Array.from({ length: n }, (_, i) => (i === 0 ? { no: threadNo, resto: 0, ...op } : { no: threadNo + i, resto: threadNo }));

const save = (s: Awaited<ReturnType<typeof freshStore>>, boardId: string, threadNo: number, posts: Post[]) =>
  s.useArchiveStore.getState().saveSnapshot({ boardId, threadNo, posts, bumpLimit: 300 });

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(1_000);
});

describe('saving snapshots', () => {
  it('builds the record: title, snippet, counts and the kept post fields in their order', async () => {
    const mod = await freshStore();
    const long = 'x'.repeat(300);
    save(mod, 'g', 10, [
      { no: 10, resto: 0, sub: 'Tom &amp; Jerry', com: `<b>${long}</b>`, md5: 'm', replies: 3, sticky: 1, w: 5, tim: 7, ext: '.png' },
      { no: 12, resto: 10, name: 'Anonymous', capcode: 'mod', time: 5 },
    ]);
    const [snap] = mod.useArchiveStore.getState().snapshots;
    expect(snap).toMatchObject({ id: 'g/10', boardId: 'g', threadNo: 10, title: 'Tom & Jerry', postCount: 2, lastPostNo: 12, bumpLimit: 300, savedAt: 1_000 });
    expect(snap.snippet).toBe('x'.repeat(240));
    expect(Object.keys(snap.posts[0])).toEqual(['no', 'resto', 'sub', 'com', 'tim', 'ext']);
    expect(Object.keys(snap.posts[1])).toEqual(['no', 'resto', 'name', 'time']);
  });

  it.each([
    ['no subject', {}],
    ['a subject that decodes to nothing', { sub: '' }],
  ])('a thread with %s gets the title "/<board>/ No.<thread>" and an empty snippet without a comment', async (_n, op) => {
    const mod = await freshStore();
    save(mod, 'tv', 55, thread(55, 1, op));
    expect(mod.useArchiveStore.getState().snapshots[0]).toMatchObject({ title: '/tv/ No.55', snippet: '' });
  });

  it('keeps an unchanged thread in place, refreshes a changed one to the head, and holds 25', async () => {
    const mod = await freshStore();
    const ids = () => mod.useArchiveStore.getState().snapshots.map((s) => s.id);
    save(mod, 'g', 1, thread(1, 3));
    vi.setSystemTime(2_000);
    save(mod, 'g', 100, thread(100, 3));
    vi.setSystemTime(3_000);
    save(mod, 'g', 1, thread(1, 3));
    expect(ids()).toEqual(['g/100', 'g/1']);
    expect(mod.useArchiveStore.getState().getSnapshot('g/1')!.savedAt).toBe(1_000);
    save(mod, 'g', 1, thread(1, 4));
    expect(ids()).toEqual(['g/1', 'g/100']);
    expect(mod.useArchiveStore.getState().getSnapshot('g/1')!.savedAt).toBe(3_000);

    for (let i = 0; i < 24; i++) save(mod, 'a', 1000 + i * 10, thread(1000 + i * 10, 1));
    expect(ids()).toHaveLength(25);
    expect(ids().at(-1)).toBe('g/1');
    save(mod, 'a', 5000, thread(5000, 1));
    expect(ids()).toHaveLength(25);
    expect(ids()).not.toContain('g/1');
    expect(ids()[0]).toBe('a/5000');
  });

  it.each([
    ['an empty post list', 'g', 1, []],
    ['an empty board id', '', 1, thread(1, 1)],
    ['thread number 0', 'g', 0, thread(1, 1)],
  ] as const)('%s changes nothing', async (_n, boardId, threadNo, posts) => {
    const mod = await freshStore();
    mod.useArchiveStore.getState().saveSnapshot({ boardId, threadNo, posts: [...posts], bumpLimit: 300 });
    mod.useArchiveStore.getState().removeSnapshot('nothing');
    mod.useArchiveStore.getState().clearSnapshots();
    expect(mod.useArchiveStore.getState().snapshots).toEqual([]);
  });

  it('a save before the stored list loads waits for it and keeps the stored snapshots', async () => {
    fakePlatform.seed(KEY, JSON.stringify({
      state: { snapshots: [{ id: 'g/1', boardId: 'g', threadNo: 1, title: 't', snippet: '', postCount: 1, lastPostNo: 1, bumpLimit: 300, savedAt: 500, posts: [{ no: 1 }] }], maxSnapshots: 25 },
      version: 0,
    }));
    const mod = await freshStore({ flush: false });
    save(mod, 'g', 2, thread(2, 2));
    await flushPlatform();
    expect(mod.useArchiveStore.getState().snapshots.map((s) => s.id)).toEqual(['g/2', 'g/1']);
    // The list moved out of the main store file into its own one.
    const saved = JSON.parse(fakePlatform.storeFile('archives.json').saved.get(KEY) as string).state;
    expect(saved.snapshots.map((s: { id: string }) => s.id)).toEqual(['g/2', 'g/1']);
    expect(saved.maxSnapshots).toBe(25);
    expect(fakePlatform.storeFile().saved.has(KEY)).toBe(false);
  });

  it('other stores\' saves do not rewrite the snapshots: they live in a store file of their own', async () => {
    const mod = await freshStore();
    save(mod, 'g', 1, thread(1, 3));
    await flushPlatform();
    const history = await import('./historyStore');
    await flushPlatform();
    history.useHistoryStore.getState().clearHistory();
    await flushPlatform();
    expect([...fakePlatform.storeFile().saved.keys()]).not.toContain(KEY);
    expect(JSON.parse(fakePlatform.storeFile('archives.json').saved.get(KEY) as string).state.snapshots).toHaveLength(1);
  });
});

describe('merging metadata', () => {
  const meta = (id: string, savedAt: unknown, extra: Record<string, unknown> = {}) => {
    const [boardId, no] = id.split('/');
    return { id, boardId, threadNo: Number(no), title: `T ${id}`, snippet: '', postCount: 9, lastPostNo: 9, bumpLimit: 300, savedAt, ...extra };
  };

  it('overlays existing records (their posts stay, unknown fields are left behind), appends new ones without posts, re-sorts and cuts to the limit', async () => {
    const mod = await freshStore();
    const st = () => mod.useArchiveStore.getState();
    save(mod, 'g', 1, thread(1, 2));
    vi.setSystemTime(2_000);
    save(mod, 'g', 2, thread(2, 2));
    st().mergeMetadataSnapshots([
      meta('g/2', 10, { posts: [{ no: 99 }], extra: 'kept' }),
      { id: 'g/3' },
      meta('', 5),
      { ...meta('g/8', 5), id: 'g/9' },
      meta('v/4', 1_500),
      meta('v/4', 1_600, { title: 'later' }),
    ]);
    expect(st().snapshots.map((s) => s.id)).toEqual(['v/4', 'g/1', 'g/2']);
    const g2 = st().getSnapshot('g/2')!;
    expect([g2.savedAt, g2.posts.map((p) => p.no), 'extra' in g2]).toEqual([10, [2, 3], false]);
    expect(st().getSnapshot('v/4')).toMatchObject({ title: 'later', posts: [], postCount: 9 });

    for (let i = 0; i < 25; i++) st().mergeMetadataSnapshots([meta(`b/${100 + i}`, 5_000 + i)]);
    expect(st().snapshots).toHaveLength(25);
    expect(st().snapshots.map((s) => s.id)).not.toContain('g/2');
  });

  it.each([[[]], ['not a list'], [null]])('%j changes nothing, not even the order', async (value) => {
    const mod = await freshStore();
    mod.useArchiveStore.setState({ snapshots: [meta('g/1', 1, { posts: [] }), meta('g/2', 2, { posts: [] })] as never });
    const before = mod.useArchiveStore.getState().snapshots;
    mod.useArchiveStore.getState().mergeMetadataSnapshots(value);
    expect(mod.useArchiveStore.getState().snapshots).toBe(before);
  });

  it('records with non-text titles, snippets or ids are made text or dropped where they are read in', async () => {
    const mod = await freshStore();
    mod.useArchiveStore.getState().mergeMetadataSnapshots([
      meta('g/1', 3, { title: 1234, snippet: { html: '<b>' } }),
      { ...meta('g/2', 2), id: 77 },
      meta('g/5', 'yesterday', { title: null }),
    ]);
    const [one, five] = mod.useArchiveStore.getState().snapshots;
    expect([one.id, one.title, one.snippet]).toEqual(['g/1', '1234', '']);
    expect([five.id, five.title]).toEqual(['g/5', '']);
    expect(mod.useArchiveStore.getState().snapshots).toHaveLength(2);
  });
});
