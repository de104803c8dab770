// The catalogs last opened, keyed "<source>:<mode>:<board>", fresh for 45 s,
// one request per key at a time.
import { catalogRef, fetchCatalogOf, DEFAULT_SOURCE_ID } from '../api';
import type { CatalogRef, CatalogThread, Post } from '../api';
import { createRunLongCache } from './runLongCache';

export const CATALOG_FRESH_MS = 45_000;

export const CATALOG_CACHE_ENTRIES = 12;

export const catalogCache = createRunLongCache<CatalogThread[]>(CATALOG_FRESH_MS, () => Date.now(), CATALOG_CACHE_ENTRIES);

export function catalogKey(boardId: string, showNsfw: boolean, source: string = DEFAULT_SOURCE_ID): string {
  return catalogRefKey(catalogRef(boardId, showNsfw, source));
}

/** The cache's key of a catalog request; the priority is no part of it. */
export function catalogRefKey({ source, mode, board }: CatalogRef): string {
  return `${source}:${mode}:${board}`;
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
  return loadCatalogOf(catalogRef(boardId, showNsfw, source), force);
}

/** loadCatalog for a catalog request. */
export function loadCatalogOf(ref: CatalogRef, force = false): Promise<CatalogThread[]> {
  return catalogCache.load(catalogRefKey(ref), force, async () => toCatalogThreads(ref.board, await fetchCatalogOf(ref)), ref.priority);
}
