// The user's media collections: named lists of images, GIFs, videos and PDFs
// taken from posts, in the order they were made, each holding its items
// oldest first and at most one item per board and post. The media viewer adds
// to them; the collections page makes, empties and deletes them. Persisted
// whole under "driftwell-collections-v1" after every change. Changes asked
// for before the stored collections have loaded wait for them, so neither
// the change nor the stored collections are lost.
import { createPersistedStore } from '../../core/persist/persistedStore';
import { persistKeys } from '../../core/persist/persistKeys';
import { createHydrationGate } from '../../core/persist/hydrationGate';
import { makeId } from '../thread';

export type CollectionMediaType = 'image' | 'gif' | 'video' | 'pdf';

export const COLLECTION_MEDIA_TYPES: readonly CollectionMediaType[] = ['image', 'gif', 'video', 'pdf'];

/** What a caller gives to add a medium; the store adds `id` and `addedAt`. */
export interface CollectionItemFields {
  boardId: string;
  threadNo: number;
  postNo: number;
  url: string;
  thumbnailUrl: string;
  filename?: string;
  imageHash?: string;
  type: CollectionMediaType;
}

export interface CollectionItem extends CollectionItemFields {
  id: string;
  addedAt: number;
}

export interface MediaCollection {
  id: string;
  name: string;
  createdAt: number;
  updatedAt: number;
  items: CollectionItem[];
}

interface PersistedCollections {
  collections: MediaCollection[];
  lastUsedCollectionId: string | null;
}

export interface CollectionsState extends PersistedCollections {
  createCollection(name: string): string;
  renameCollection(id: string, name: string): void;
  deleteCollection(id: string): void;
  addItem(collectionId: string, fields: CollectionItemFields): void;
  removeItem(collectionId: string, itemId: string): void;
  isInCollection(collectionId: string, postNo: number, boardId: string): boolean;
  getCollection(id: string): MediaCollection | undefined;
  setLastUsedCollection(id: string | null): void;
}

const isText = (v: unknown): v is string => typeof v === 'string';
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * The item fields of an outside value (a dropped tile, a stored record), in
 * the order an item is written, or null when it is not a well-formed medium:
 * text board id and addresses, integer numbers, one of the four kinds, and
 * text (or no) file name and hash.
 */
export function collectionItemFields(value: unknown): CollectionItemFields | null {
  if (!isRecord(value)) return null;
  const { boardId, threadNo, postNo, url, thumbnailUrl, filename, imageHash, type } = value;
  if (!isText(boardId) || boardId === '' || !isText(url) || !isText(thumbnailUrl)) return null;
  if (!Number.isSafeInteger(threadNo) || !Number.isSafeInteger(postNo)) return null;
  if (!COLLECTION_MEDIA_TYPES.includes(type as CollectionMediaType)) return null;
  if ((filename !== undefined && !isText(filename)) || (imageHash !== undefined && !isText(imageHash))) return null;
  const fields: CollectionItemFields = {
    boardId,
    threadNo: threadNo as number,
    postNo: postNo as number,
    url,
    thumbnailUrl,
  } as CollectionItemFields;
  if (filename !== undefined) fields.filename = filename;
  if (imageHash !== undefined) fields.imageHash = imageHash;
  fields.type = type as CollectionMediaType;
  return fields;
}

function newItem(fields: CollectionItemFields, now: number): CollectionItem {
  const item = {} as CollectionItem;
  // Written in the stored order; a field without a value is left out.
  for (const key of ['boardId', 'threadNo', 'postNo', 'url', 'thumbnailUrl', 'filename', 'imageHash', 'type'] as const) {
    const value = fields[key];
    if (value !== undefined && value !== null) (item as unknown as Record<string, unknown>)[key] = value;
  }
  item.id = makeId(now);
  item.addedAt = now;
  return item;
}

/** Stored collections as the page can use them: malformed records and items are dropped, a name is text. */
export function readStoredCollections(value: unknown): MediaCollection[] {
  if (!Array.isArray(value)) return [];
  const out: MediaCollection[] = [];
  for (const c of value) {
    if (!isRecord(c) || !isText(c.id) || c.id === '') continue;
    const items: CollectionItem[] = [];
    for (const raw of Array.isArray(c.items) ? c.items : []) {
      const fields = collectionItemFields(raw);
      if (!fields || !isRecord(raw) || !isText(raw.id)) continue;
      items.push({ ...fields, id: raw.id, addedAt: isNumber(raw.addedAt) ? raw.addedAt : 0 });
    }
    const createdAt = isNumber(c.createdAt) ? c.createdAt : 0;
    out.push({
      id: c.id,
      name: isText(c.name) ? c.name : c.name === undefined || c.name === null ? '' : String(c.name),
      createdAt,
      updatedAt: isNumber(c.updatedAt) ? c.updatedAt : createdAt,
      items,
    });
  }
  return out;
}

const gate = createHydrationGate();

/** The name a new collection gets: the one typed, trimmed, else "Collection <n>" after those there are. */
export function newCollectionName(typed: string, existing: number): string {
  return typed.trim() || `Collection ${existing + 1}`;
}

export const useCollectionsStore = createPersistedStore<CollectionsState, PersistedCollections>({
  key: persistKeys.collections,
  partialize: (s) => ({ collections: s.collections, lastUsedCollectionId: s.lastUsedCollectionId }),
  merge: (stored, current) => ({
    ...current,
    collections: stored ? readStoredCollections(stored.collections) : current.collections,
    lastUsedCollectionId: isText(stored?.lastUsedCollectionId) ? stored.lastUsedCollectionId : null,
  }),
  create: (set, get) => {
    const change = (id: string, update: (c: MediaCollection) => MediaCollection) =>
      set((s) => ({ collections: s.collections.map((c) => (c.id === id ? update(c) : c)) }));
    return {
      collections: [],
      lastUsedCollectionId: null,
      createCollection: (name) => {
        const now = Date.now();
        const id = makeId(now);
        gate.run(() =>
          set((s) => ({ collections: [...s.collections, { id, name, createdAt: now, updatedAt: now, items: [] }] })),
        );
        return id;
      },
      renameCollection: (id, name) => gate.run(() => change(id, (c) => ({ ...c, name, updatedAt: Date.now() }))),
      deleteCollection: (id) =>
        gate.run(() =>
          set((s) => ({
            collections: s.collections.filter((c) => c.id !== id),
            lastUsedCollectionId: s.lastUsedCollectionId === id ? null : s.lastUsedCollectionId,
          })),
        ),
      addItem: (collectionId, fields) =>
        gate.run(() =>
          set((s) => ({
            lastUsedCollectionId: collectionId,
            collections: s.collections.map((c) => {
              if (c.id !== collectionId) return c;
              if (c.items.some((i) => i.postNo === fields.postNo && i.boardId === fields.boardId)) return c;
              const now = Date.now();
              return { ...c, updatedAt: now, items: [...c.items, newItem(fields, now)] };
            }),
          })),
        ),
      removeItem: (collectionId, itemId) =>
        gate.run(() =>
          change(collectionId, (c) => ({ ...c, updatedAt: Date.now(), items: c.items.filter((i) => i.id !== itemId) })),
        ),
      isInCollection: (collectionId, postNo, boardId) =>
        get()
          .collections.find((c) => c.id === collectionId)
          ?.items.some((i) => i.postNo === postNo && i.boardId === boardId) ?? false,
      getCollection: (id) => get().collections.find((c) => c.id === id),
      setLastUsedCollection: (id) => gate.run(() => set({ lastUsedCollectionId: id })),
    };
  },
});

gate.attach(useCollectionsStore.hydration);
