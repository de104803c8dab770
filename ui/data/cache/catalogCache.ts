// The catalogs last opened, keyed "<source>:<mode>:<board>", fresh for 45 s,
// one request per key at a time.
import { proxyMode, fetchCatalogThreads, DEFAULT_SOURCE_ID } from '../api';
import type { CatalogThread, Post } from '../api';
import { createRunLongCache } from './runLongCache';

export const CATALOG_FRESH_MS = 45_000;

export const CATALOG_CACHE_ENTRIES = 12;

export const catalogCache = createRunLongCache<CatalogThread[]>(CATALOG_FRESH_MS, () => Date.now(), CATALOG_CACHE_ENTRIES);

export function catalogKey(boardId: string, showNsfw: boolean, source: string = DEFAULT_SOURCE_ID): string {
  return `${source}:${proxyMode(showNsfw)}:${boardId}`;
}

export function toCatalogThreads(boardId: string, posts: readonly Post[]): CatalogThread[] {
  return posts.map((op) => ({ op, recentReplies: [], boardId }));
}

/** A fresh cached catalog (unless forced), else the request in flight, else a new one. */
export function loadCatalog(
  boardId: string,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
  force = false,
): Promise<CatalogThread[]> {
  return catalogCache.load(catalogKey(boardId, showNsfw, source), force, async () =>
    toCatalogThreads(boardId, await fetchCatalogThreads(boardId, showNsfw, source)),
  );
}
