import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import type { CollectionItemFields } from './collectionsStore';

const KEY = 'driftwell-collections-v1';

async function freshStore({ flush = true } = {}) {
  vi.resetModules();
  const mod = await import('./collectionsStore');
  if (flush) await flushPlatform();
  return mod;
}

const medium = (boardId: string, postNo: number, extra: Partial<CollectionItemFields> = {}): CollectionItemFields => ({
  boardId,
  threadNo: 1,
  postNo,
  url: `https://i.example/${boardId}/${postNo}.jpg`,
  thumbnailUrl: `https://i.example/${boardId}/${postNo}s.jpg`,
  type: 'image',
  ...extra,
});

const savedState = () => JSON.parse(fakePlatform.storeFile().saved.get(KEY) as string).state;

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(1_000);
});

describe('collections', () => {
  it('keeps creation order, one item per board and post, and the first addedAt', async () => {
    const { useCollectionsStore: store } = await freshStore();
    const s = () => store.getState();
    const a = s().createCollection('Cats');
    const b = s().createCollection('Cats');
    expect(s().collections.map((c) => [c.id, c.name])).toEqual([[a, 'Cats'], [b, 'Cats']]);
    expect(s().lastUsedCollectionId).toBeNull();

    s().addItem(a, medium('g', 5, { imageHash: 'h' }));
    vi.setSystemTime(2_000);
    s().addItem(b, medium('g', 7));
    s().addItem(a, medium('g', 5));
    s().addItem(a, medium('v', 5, { imageHash: 'h' }));
    const first = s().getCollection(a)!;
    expect(first.items.map((i) => [i.boardId, i.postNo, i.addedAt])).toEqual([['g', 5, 1_000], ['v', 5, 2_000]]);
    expect(s().lastUsedCollectionId).toBe(a);

    // A repeated medium renews nothing but still names the last-used collection.
    vi.setSystemTime(3_000);
    s().addItem(b, medium('g', 7));
    expect([s().getCollection(b)!.updatedAt, s().lastUsedCollectionId]).toEqual([2_000, b]);
    expect([s().isInCollection(a, 5, 'v'), s().isInCollection(a, 7, 'g'), s().isInCollection('none', 5, 'g')]).toEqual([
      true,
      false,
      false,
    ]);
    // Ids of several collections are their own.
    s().addItem(b, medium('g', 5));
    expect(s().getCollection(b)!.items[1].id).not.toBe(first.items[0].id);
  });

  it('removes items (renewing updatedAt even for an unknown item) and deletes, clearing the last-used id', async () => {
    const { useCollectionsStore: store } = await freshStore();
    const s = () => store.getState();
    const a = s().createCollection('A');
    const b = s().createCollection('B');
    s().addItem(a, medium('g', 1));
    s().addItem(a, medium('g', 2));
    vi.setSystemTime(5_000);
    s().removeItem(a, 'missing');
    expect([s().getCollection(a)!.items.length, s().getCollection(a)!.updatedAt]).toEqual([2, 5_000]);
    s().removeItem(a, s().getCollection(a)!.items[0].id);
    expect(s().getCollection(a)!.items.map((i) => i.postNo)).toEqual([2]);
    s().addItem('nowhere', medium('g', 3));
    expect(s().lastUsedCollectionId).toBe('nowhere');
    s().setLastUsedCollection(b);
    s().deleteCollection(a);
    expect(s().lastUsedCollectionId).toBe(b);
    s().deleteCollection(b);
    expect([s().collections, s().lastUsedCollectionId]).toEqual([[], null]);
  });

  it('writes items in their field order, without absent fields, and reads them back after a restart', async () => {
    let mod = await freshStore();
    const id = mod.useCollectionsStore.getState().createCollection('Keep');
    mod.useCollectionsStore.getState().addItem(id, medium('g', 9, { filename: 'cat', imageHash: 'x==' }));
    mod.useCollectionsStore.getState().addItem(id, medium('g', 10, { type: 'video' }));
    await flushPlatform();
    const state = savedState();
    expect(Object.keys(state)).toEqual(['collections', 'lastUsedCollectionId']);
    const [withAll, bare] = state.collections[0].items;
    expect(Object.keys(withAll)).toEqual(['boardId', 'threadNo', 'postNo', 'url', 'thumbnailUrl', 'filename', 'imageHash', 'type', 'id', 'addedAt']);
    expect(Object.keys(bare)).not.toContain('imageHash');
    expect(Object.keys(bare)).not.toContain('filename');
    mod = await freshStore();
    expect(mod.useCollectionsStore.getState().getCollection(id)!.items.map((i) => i.postNo)).toEqual([9, 10]);
  });

  it('a change made before the stored collections load waits for them instead of replacing them', async () => {
    fakePlatform.seed(KEY, JSON.stringify({
      state: { collections: [{ id: 'old', name: 'Stored', createdAt: 1, updatedAt: 1, items: [] }], lastUsedCollectionId: 'old' },
      version: 0,
    }));
    const { useCollectionsStore: store } = await freshStore({ flush: false });
    const fresh = store.getState().createCollection('Early');
    store.getState().addItem('old', medium('g', 1));
    await flushPlatform();
    expect(store.getState().collections.map((c) => c.id)).toEqual(['old', fresh]);
    expect(store.getState().getCollection('old')!.items).toHaveLength(1);
    expect(savedState().collections.map((c: { name: string }) => c.name)).toEqual(['Stored', 'Early']);
  });

  it('reads stored records defensively: malformed collections and items are dropped, a name becomes text', async () => {
    fakePlatform.seed(KEY, JSON.stringify({
      state: {
        collections: [
          { id: 7, name: 'numeric id', items: [] },
          null,
          { id: 'ok', name: 42, createdAt: 3, items: [
            { ...medium('g', 1), id: 'i1', addedAt: 4 },
            { ...medium('g', 2), type: 'flash', id: 'i2', addedAt: 4 },
            { ...medium('g', 3), postNo: '3', id: 'i3', addedAt: 4 },
            { ...medium('g', 4), filename: { x: 1 }, id: 'i4', addedAt: 4 },
          ] },
        ],
        lastUsedCollectionId: { nope: true },
      },
      version: 0,
    }));
    const { useCollectionsStore: store } = await freshStore();
    const [c] = store.getState().collections;
    expect(store.getState().collections).toHaveLength(1);
    expect([c.name, c.updatedAt, c.items.map((i) => i.id)]).toEqual(['42', 3, ['i1']]);
    expect(store.getState().lastUsedCollectionId).toBeNull();
  });
});

describe('collectionItemFields', () => {
  it.each([
    ['a well-formed medium', medium('g', 1, { filename: 'f', imageHash: 'h' }), true],
    ['each of the four kinds', medium('g', 1, { type: 'pdf' }), true],
    ['an unknown kind', { ...medium('g', 1), type: 'audio' }, false],
    ['a text post number', { ...medium('g', 1), postNo: '1' }, false],
    ['a fractional thread number', { ...medium('g', 1), threadNo: 1.5 }, false],
    ['a missing url', { ...medium('g', 1), url: undefined }, false],
    ['an empty board', medium('', 1), false],
    ['a non-text hash', { ...medium('g', 1), imageHash: 5 }, false],
    ['no object', 'g/1', false],
  ])('%s', (_name, value, ok) => {
    return import('./collectionsStore').then(({ collectionItemFields }) => {
      const fields = collectionItemFields(value);
      expect(fields !== null).toBe(ok);
      if (fields) expect(Object.keys(fields)).not.toContain('id');
    });
  });
});
