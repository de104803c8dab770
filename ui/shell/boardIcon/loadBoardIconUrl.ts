// A board's icon: the thumbnail of the first opening post with a file in its
// current catalog. Found URLs are kept for the run; loads in flight are
// shared per key; a failure or a catalog without files gives null, which is
// never kept, so the next look asks again.
import { apiConfig } from '../../data/apiConfig';
import { fetchCatalogThreads } from '../../data/imageboardApi';
import { DEFAULT_SOURCE_ID } from '../../data/imageboardSources';
import type { Post } from '../../data/imageboardTypes';

export const boardIconCache = new Map<string, string>();
const inFlight = new Map<string, Promise<string | null>>();

export function boardIconKey(boardId: string, showNsfw: boolean, source: string = DEFAULT_SOURCE_ID): string {
  return `${showNsfw ? 'standard' : 'appstore'}:${source}:${boardId}`;
}

function hasFile(post: Post): boolean {
  const tim = post.tim as unknown;
  return tim !== undefined && tim !== null && tim !== 0 && tim !== '' && Number(post.filedeleted) !== 1;
}

async function findIconUrl(boardId: string, showNsfw: boolean, source: string): Promise<string | null> {
  const posts = await fetchCatalogThreads(boardId, showNsfw, source);
  const post = posts.find((p) => p && hasFile(p));
  if (!post) return null;
  return apiConfig.thumbnailUrl(boardId, post.tim as number | string, post.archive_thumb_url as string | undefined);
}

/** Never rejects. */
export function loadBoardIconUrl(boardId: string, showNsfw: boolean, source: string = DEFAULT_SOURCE_ID): Promise<string | null> {
  const key = boardIconKey(boardId, showNsfw, source);
  const cached = boardIconCache.get(key);
  if (cached) return Promise.resolve(cached);
  const running = inFlight.get(key);
  if (running) return running;
  const load = findIconUrl(boardId, showNsfw, source)
    .then(
      (url) => {
        if (url) boardIconCache.set(key, url);
        return url;
      },
      () => null,
    )
    .finally(() => inFlight.delete(key));
  inFlight.set(key, load);
  return load;
}
