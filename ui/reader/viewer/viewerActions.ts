import type { DownloadRequest } from '../../data/downloads/downloadsStore';
import type { CollectionItemFields } from '../../data/library';
import type { MediaItem } from '../../data/thread';
import { downloadKindOf, mediaSaveName, threadNoOf } from './mediaNames';

export function downloadRequestOf(item: MediaItem): DownloadRequest {
  return { url: item.url, filename: mediaSaveName(item), kindHint: downloadKindOf(item.type) };
}

export function collectionItemOf(item: MediaItem): CollectionItemFields {
  return {
    boardId: item.boardId,
    threadNo: threadNoOf(item.post),
    postNo: item.post.no,
    url: item.url,
    thumbnailUrl: item.thumbnailUrl,
    filename: item.filename,
    imageHash: item.post.md5,
    type: item.type,
  };
}

/** The collection a quick save goes to: the one used last while it exists, else the first. */
export function quickSaveTarget(collections: ReadonlyArray<{ id: string }>, lastUsedId: string | null): string | null {
  if (collections.length === 0) return null;
  return collections.find((c) => c.id === lastUsedId)?.id ?? collections[0].id;
}
