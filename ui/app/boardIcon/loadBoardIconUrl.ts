// A board's icon is its preview picture: the sidebar and Home share one
// look-up per board, mode and source.
import { boardPreviewCache, boardPreviewKey, loadBoardPreview } from '../../data/cache';
import { DEFAULT_SOURCE_ID } from '../../data/api';

export const boardIconCache = boardPreviewCache;
export const boardIconKey = boardPreviewKey;

/** The cached icon address of a key, if any. */
export function cachedBoardIconUrl(key: string): string | null {
  return boardPreviewCache.get(key)?.url ?? null;
}

/** Never rejects. */
export async function loadBoardIconUrl(boardId: string, showNsfw: boolean, source: string = DEFAULT_SOURCE_ID): Promise<string | null> {
  return (await loadBoardPreview(boardId, showNsfw, source))?.url ?? null;
}
