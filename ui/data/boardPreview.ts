// A board's picture: the first opening post with a live file in its current
// catalog. One look-up serves Home's board card and the sidebar's board icon:
// found previews are kept for the run, one request per key is shared, and a
// failure or a catalog without files keeps nothing, so the next look asks
// again. The request goes straight to the network, past the catalog cache.
import { apiConfig } from './apiConfig';
import { fetchCatalogThreads } from './imageboardApi';
import { DEFAULT_SOURCE_ID } from './imageboardSources';
import type { Post } from './imageboardTypes';

export interface BoardPreviewImage {
  /** The chosen post's thumbnail. */
  url: string;
  /** Its file extension, ".jpg" when it has none. */
  ext: string;
  tim: number | string;
  archiveFileUrl?: string;
}

export const boardPreviewCache = new Map<string, BoardPreviewImage>();
const inFlight = new Map<string, Promise<BoardPreviewImage | null>>();

export function boardPreviewKey(boardId: string, showNsfw: boolean, source: string = DEFAULT_SOURCE_ID): string {
  return `${showNsfw ? 'standard' : 'appstore'}:${source}:${boardId}`;
}

function hasLiveFile(post: Post): boolean {
  const tim = post.tim as unknown;
  return tim !== undefined && tim !== null && tim !== 0 && tim !== '' && Number(post.filedeleted) !== 1;
}

function previewOf(boardId: string, post: Post): BoardPreviewImage {
  const tim = post.tim as number | string;
  return {
    url: apiConfig.thumbnailUrl(boardId, tim, post.archive_thumb_url),
    ext: post.ext || '.jpg',
    tim,
    ...(post.archive_file_url ? { archiveFileUrl: post.archive_file_url } : {}),
  };
}

/** Never rejects: none when the catalog fails or has no post with a live file. */
export function loadBoardPreview(
  boardId: string,
  showNsfw: boolean,
  source: string = DEFAULT_SOURCE_ID,
): Promise<BoardPreviewImage | null> {
  const key = boardPreviewKey(boardId, showNsfw, source);
  const cached = boardPreviewCache.get(key);
  if (cached) return Promise.resolve(cached);
  const running = inFlight.get(key);
  if (running) return running;
  const load = fetchCatalogThreads(boardId, showNsfw, source)
    .then(
      (posts) => {
        const post = posts.find(hasLiveFile);
        if (!post) return null;
        const preview = previewOf(boardId, post);
        boardPreviewCache.set(key, preview);
        return preview;
      },
      () => null,
    )
    .finally(() => inFlight.delete(key));
  inFlight.set(key, load);
  return load;
}
