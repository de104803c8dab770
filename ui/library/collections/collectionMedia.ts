// Pure pieces of the collections page: duplicates, the viewer's list, the
// export file and the drag payload.
import type { Post } from '../../data/api';
import type { MediaItem } from '../../data/thread';
import { fileSlug } from '../../data/backup/backup';
import { collectionItemFields, type CollectionItem, type CollectionItemFields, type MediaCollection } from '../../data/library';

export const DRAG_TYPE = 'application/x-driftwell-media-item';

/** The hashes two or more items of the collection share. */
export function duplicateHashes(items: readonly CollectionItem[]): Set<string> {
  const counts = new Map<string, number>();
  for (const i of items) if (i.imageHash) counts.set(i.imageHash, (counts.get(i.imageHash) ?? 0) + 1);
  return new Set([...counts].filter(([, n]) => n >= 2).map(([h]) => h));
}

/** The file extension at the end of a medium's address (".jpg"), for the viewer's file name and format. */
function extensionOf(url: string): string | undefined {
  const path = url.split(/[?#]/)[0];
  const m = /\.([A-Za-z0-9]{1,5})$/.exec(path.slice(path.lastIndexOf('/') + 1));
  return m ? `.${m[1]}` : undefined;
}

export function toMediaItem(item: CollectionItem): MediaItem {
  const post: Post = { no: item.postNo, resto: item.threadNo };
  if (item.imageHash) post.md5 = item.imageHash;
  const ext = extensionOf(item.url);
  if (ext) post.ext = ext;
  return { url: item.url, thumbnailUrl: item.thumbnailUrl, type: item.type, post, boardId: item.boardId, filename: item.filename };
}

export function collectionExportFileName(name: string): string {
  return `driftwell-${fileSlug(name, 'collection')}-selection.json`;
}

export function collectionExportText(collection: MediaCollection, items: readonly CollectionItem[], now = new Date()): string {
  return JSON.stringify(
    { exportedAt: now.toISOString(), collectionId: collection.id, collectionName: collection.name, items },
    null,
    2,
  );
}

/** The medium a drop carries, or null when its data is missing, not JSON, or no well-formed item. */
export function droppedItem(data: string): CollectionItemFields | null {
  if (!data) return null;
  try {
    const parsed: unknown = JSON.parse(data);
    return parsed && typeof parsed === 'object' ? collectionItemFields((parsed as { item?: unknown }).item) : null;
  } catch {
    return null;
  }
}
