// The thread snapshots saved locally ("archives"): whole threads kept so they
// can still be read and exported after they fall off their board. Newest
// first, at most `maxSnapshots` (25), one per thread, persisted with their
// posts under "driftwell-archives-v1". The thread page saves dying threads,
// the archives page lists and deletes them, the sync pack carries and merges
// their metadata. Kept in "archives.json" beside the main store file.
// Changes asked for before the stored list has loaded wait
// for it, so they never replace the stored snapshots.
import { createPersistedStore } from '../../core/persist/persistedStore';
import { persistKeys } from '../../core/persist/persistKeys';
import { createHydrationGate } from '../../core/persist/hydrationGate';
import { decodeEntities, firstChars, htmlToText } from '../thread';
import type { Post } from '../api';

export const MAX_SNAPSHOTS = 25;
export const SNAPSHOT_SNIPPET_LENGTH = 240;

/** The fields of a post a snapshot keeps, in the order they are written. */
export const ARCHIVED_POST_FIELDS = [
  'no',
  'resto',
  'name',
  'sub',
  'com',
  'time',
  'trip',
  'id',
  'tim',
  'ext',
  'filename',
  'archive_file_url',
  'archive_thumb_url',
] as const;

export type ArchivedPost = Pick<Post, (typeof ARCHIVED_POST_FIELDS)[number]>;

export interface ArchiveMetadata {
  id: string;
  boardId: string;
  threadNo: number;
  title: string;
  snippet: string;
  postCount: number;
  lastPostNo: number;
  bumpLimit: number;
  savedAt: number;
}

export interface ArchiveSnapshot extends ArchiveMetadata {
  posts: ArchivedPost[];
}

export interface SaveSnapshotInput {
  boardId: string;
  threadNo: number;
  posts: Post[];
  bumpLimit: number;
}

interface PersistedSnapshots {
  snapshots: ArchiveSnapshot[];
  maxSnapshots: number;
}

export interface ArchiveState extends PersistedSnapshots {
  saveSnapshot(input: SaveSnapshotInput): void;
  removeSnapshot(id: string): void;
  clearSnapshots(): void;
  getSnapshot(id: string): ArchiveSnapshot | undefined;
  mergeMetadataSnapshots(entries: unknown): void;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

export function toArchivedPost(post: Post): ArchivedPost {
  const out: Record<string, unknown> = {};
  for (const field of ARCHIVED_POST_FIELDS) {
    const value = post[field];
    if (value !== undefined && value !== null) out[field] = value;
  }
  return out as unknown as ArchivedPost;
}

/** The snapshot a save of these posts makes (the posts are not empty). */
export function buildSnapshot(input: SaveSnapshotInput, now: number = Date.now()): ArchiveSnapshot {
  const { boardId, threadNo, posts, bumpLimit } = input;
  const first = posts[0];
  const last = posts[posts.length - 1];
  return {
    id: `${boardId}/${threadNo}`,
    boardId,
    threadNo,
    title: decodeEntities(typeof first.sub === 'string' ? first.sub : '') || `/${boardId}/ No.${threadNo}`,
    snippet: firstChars(htmlToText(typeof first.com === 'string' ? first.com : ''), SNAPSHOT_SNIPPET_LENGTH),
    postCount: posts.length,
    lastPostNo: typeof last.no === 'number' ? last.no : threadNo,
    bumpLimit,
    savedAt: now,
    posts: posts.map(toArchivedPost),
  };
}

const savedAtOf = (s: { savedAt?: unknown }) =>
  typeof s.savedAt === 'number' && Number.isFinite(s.savedAt) ? s.savedAt : Number.NEGATIVE_INFINITY;

/** Newest first by `savedAt`; equal times keep their order; a time that is no number sorts last. */
function newestFirst<T extends { savedAt?: unknown }>(list: T[]): T[] {
  return list
    .map((s, i) => [s, i] as const)
    .sort((a, b) => savedAtOf(b[0]) - savedAtOf(a[0]) || a[1] - b[1])
    .map(([s]) => s);
}

/** A thread number as a record carries it: a positive integer, or the text of one. */
function threadNumber(v: unknown): number | null {
  const n = typeof v === 'string' && /^\d+$/.test(v) ? Number(v) : v;
  return typeof n === 'number' && Number.isSafeInteger(n) && n > 0 ? n : null;
}

/** A title or snippet as text: a number as its digits, anything else empty. */
const asText = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/**
 * A snapshot record as the store file holds it: null unless it has a text id
 * and board id and a thread number; a title or snippet that is no text
 * becomes text (a number) or empty (anything else).
 */
function readRecord(value: unknown): (Record<string, unknown> & ArchiveMetadata) | null {
  if (!isRecord(value)) return null;
  const { id, boardId } = value;
  const threadNo = threadNumber(value.threadNo);
  if (typeof id !== 'string' || id === '' || typeof boardId !== 'string' || boardId === '' || threadNo === null) {
    return null;
  }
  const out: Record<string, unknown> = { ...value, threadNo };
  if ('title' in value) out.title = asText(value.title);
  if ('snippet' in value) out.snippet = asText(value.snippet);
  return out as Record<string, unknown> & ArchiveMetadata;
}

const count = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v) && v >= 0;
const time = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** The typed fields of a metadata record besides its key fields, each with its check. */
const METADATA_FIELDS = {
  postCount: count,
  lastPostNo: count,
  bumpLimit: count,
  savedAt: time,
} as const;

export type MetadataEntry = Pick<ArchiveMetadata, 'id' | 'boardId' | 'threadNo'> & Partial<ArchiveMetadata>;

/**
 * A metadata record from outside (a sync pack): null unless it names its
 * thread as "<boardId>/<threadNo>". Only the fields a snapshot has are read,
 * each only with its type (a title or snippet that is no text becomes text or
 * empty); anything else in the record is left behind.
 */
export function readArchiveMetadata(value: unknown): MetadataEntry | null {
  if (!isRecord(value)) return null;
  const { id, boardId } = value;
  const threadNo = threadNumber(value.threadNo);
  if (typeof boardId !== 'string' || boardId === '' || threadNo === null || id !== `${boardId}/${threadNo}`) return null;
  const entry: MetadataEntry = { id, boardId, threadNo };
  if (Object.hasOwn(value, 'title')) entry.title = asText(value.title);
  if (Object.hasOwn(value, 'snippet')) entry.snippet = asText(value.snippet);
  for (const [field, fits] of Object.entries(METADATA_FIELDS) as [keyof typeof METADATA_FIELDS, (v: unknown) => boolean][]) {
    if (fits(value[field])) entry[field] = value[field] as number;
  }
  return entry;
}

/** A snapshot known only from its metadata: the entry's fields over the defaults, no posts. */
function metadataOnlySnapshot(entry: MetadataEntry): ArchiveSnapshot {
  const { id, boardId, threadNo } = entry;
  return {
    id,
    boardId,
    threadNo,
    title: entry.title ?? `/${boardId}/ No.${threadNo}`,
    snippet: entry.snippet ?? '',
    postCount: entry.postCount ?? 0,
    lastPostNo: entry.lastPostNo ?? threadNo,
    bumpLimit: entry.bumpLimit ?? 0,
    savedAt: entry.savedAt ?? 0,
    posts: [],
  };
}

function readStoredSnapshots(value: unknown): ArchiveSnapshot[] {
  if (!Array.isArray(value)) return [];
  const out: ArchiveSnapshot[] = [];
  const seen = new Set<string>();
  for (const raw of value) {
    const record = readRecord(raw);
    if (!record || seen.has(record.id)) continue;
    seen.add(record.id);
    const posts = Array.isArray(record.posts) ? record.posts.filter(isRecord) : [];
    out.push({ ...record, posts } as ArchiveSnapshot);
  }
  return out;
}

const validLimit = (v: unknown) => (typeof v === 'number' && Number.isSafeInteger(v) && v > 0 ? v : MAX_SNAPSHOTS);

const gate = createHydrationGate();

/**
 * Whole threads are big: they live in a store file of their own, so that
 * every other store's save does not rewrite them. The key moves there from
 * the main store file the first time it is read.
 */
export const SNAPSHOT_STORE_FILE = 'archives.json';

export const useArchiveStore = createPersistedStore<ArchiveState, PersistedSnapshots>({
  key: persistKeys.archives,
  file: SNAPSHOT_STORE_FILE,
  partialize: (s) => ({ snapshots: s.snapshots, maxSnapshots: s.maxSnapshots }),
  // A stored value that is no list counts as none; a stored limit governs.
  merge: (stored, current) => ({
    ...current,
    snapshots: stored ? readStoredSnapshots(stored.snapshots) : current.snapshots,
    maxSnapshots: stored && 'maxSnapshots' in stored ? validLimit(stored.maxSnapshots) : current.maxSnapshots,
  }),
  create: (set, get) => ({
    snapshots: [],
    maxSnapshots: MAX_SNAPSHOTS,
    saveSnapshot: (input) => {
      const { boardId, threadNo, posts } = input ?? ({} as SaveSnapshotInput);
      if (typeof boardId !== 'string' || boardId === '' || !threadNo || !Array.isArray(posts) || posts.length === 0) {
        return;
      }
      const next = buildSnapshot(input);
      gate.run(() =>
        set((s) => {
          const at = s.snapshots.findIndex((x) => x.id === next.id);
          if (at < 0) return { snapshots: [next, ...s.snapshots].slice(0, s.maxSnapshots) };
          const old = s.snapshots[at];
          if (old.lastPostNo === next.lastPostNo && old.postCount === next.postCount) return s;
          const list = s.snapshots.slice();
          list[at] = next;
          return { snapshots: newestFirst(list).slice(0, s.maxSnapshots) };
        }),
      );
    },
    removeSnapshot: (id) =>
      gate.run(() =>
        set((s) => {
          const snapshots = s.snapshots.filter((x) => x.id !== id);
          return snapshots.length === s.snapshots.length ? s : { snapshots };
        }),
      ),
    clearSnapshots: () => gate.run(() => set((s) => (s.snapshots.length === 0 ? s : { snapshots: [] }))),
    getSnapshot: (id) => get().snapshots.find((x) => x.id === id),
    mergeMetadataSnapshots: (entries) => {
      if (!Array.isArray(entries) || entries.length === 0) return;
      gate.run(() =>
        set((s) => {
          const byId = new Map<string, ArchiveSnapshot>(s.snapshots.map((x) => [x.id, x]));
          for (const raw of entries) {
            const entry = readArchiveMetadata(raw);
            if (!entry) continue;
            const existing = byId.get(entry.id);
            byId.set(entry.id, existing ? { ...existing, ...entry, posts: existing.posts } : metadataOnlySnapshot(entry));
          }
          return { snapshots: newestFirst([...byId.values()]).slice(0, s.maxSnapshots) };
        }),
      );
    },
  }),
});

gate.attach(useArchiveStore.hydration);
