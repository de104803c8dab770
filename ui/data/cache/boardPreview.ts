// A board's picture: the first opening post with a live file in its current
// catalog. One look-up serves Home's board card and the sidebar's board icon:
// found previews are kept for the run, one request per key is shared, and a
// failure or a catalog without files keeps nothing, so the next look asks
// again. The pictures of the boards used last are kept, up to a bound (six
// sources, two modes and every board of each would be more than a session
// ever looks at). The request goes straight to the network, past the catalog cache,
// and its answer is read as it comes, page by page, only as far as the
// picture; the rest of the body is cancelled. Home and the sidebar look up a
// screenful of boards at once, and the whole text of each catalog (about
// 400 KB a board) and every page's posts, for one picture, left tens of MiB of
// the web process in the engine's heap after they were collected.
import { apiConfig, catalogPosts, fetchCatalogPages, DEFAULT_SOURCE_ID } from '../api';
import type { Post } from '../api';
import { createRunLongCache } from './runLongCache';

export interface BoardPreviewImage {
  /** The chosen post's thumbnail. */
  url: string;
  /** Its file extension, ".jpg" when it has none. */
  ext: string;
  tim: number | string;
  archiveFileUrl?: string;
}

export const BOARD_PREVIEW_ENTRIES = 200;
const previews = createRunLongCache<BoardPreviewImage>(Infinity, () => Date.now(), BOARD_PREVIEW_ENTRIES);

/** The pictures found this run, by key; a picture read counts as used, a look at the keys does not. */
export const boardPreviewCache = {
  get: (key: string): BoardPreviewImage | undefined => previews.get(key)?.value,
  has: (key: string): boolean => previews.has(key),
  keys: (): IterableIterator<string> => previews.keys(),
  get size(): number {
    return previews.size;
  },
};

/** Stands for a catalog without a picture: a failure to the cache, so nothing is kept. */
const NO_PICTURE = new Error('no post with a live file');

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

/** The first opening post with a live file, in the order and with the cleaning of the catalog's view. */
async function firstPostWithFile(boardId: string, showNsfw: boolean, source: string): Promise<Post | undefined> {
  const seen = new Set<number>();
  for await (const page of await fetchCatalogPages(boardId, showNsfw, source, 'background')) {
    // A thread number seen on an earlier page is dropped, as over the whole catalog.
    const posts = catalogPosts([page]).filter((post) => !seen.has(post.no));
    const found = posts.find(hasLiveFile);
    if (found) return found;
    for (const post of posts) seen.add(post.no);
  }
  return undefined;
}

/** Never rejects: none when the catalog fails or has no post with a live file. */
export function loadBoardPreview(
  boardId: string,
  showNsfw: boolean,
  source: string = DEFAULT_SOURCE_ID,
): Promise<BoardPreviewImage | null> {
  const key = boardPreviewKey(boardId, showNsfw, source);
  return previews
    .load(key, false, async () => {
      const post = await firstPostWithFile(boardId, showNsfw, source);
      if (!post) throw NO_PICTURE;
      return previewOf(boardId, post);
    })
    .catch(() => null);
}
