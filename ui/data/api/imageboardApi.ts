// The three data requests, always through the proxy (platformService.fetch
// adds the access token). Nothing is cached here: the stores cache.
import { platformService } from '../../core/platformService';
import { boardListUrl, catalogRefUrl, threadNumberText, threadRefUrl } from './apiUrls';
import { catalogPosts } from './catalogEntries';
import { DEFAULT_SOURCE_ID } from './imageboardSources';
import type { Board, Post } from './imageboardTypes';
import { jsonArrayItems } from './jsonArrayItems';
import { catalogRef, threadRef, type CatalogRef, type ThreadRef } from './threadRef';

async function getJson(url: string, what: string): Promise<unknown> {
  const response = await platformService.fetch(url);
  if (!response.ok) throw new Error(`Failed to fetch ${what}: ${response.status}`);
  return response.json();
}

function listOf<T>(value: unknown, what: string): T[] {
  if (!Array.isArray(value)) throw new Error(`Unexpected answer for ${what}`);
  return value as T[];
}

/** The board list of a source, in the proxy's order. */
export async function fetchBoardList(showNsfw = false, source: string = DEFAULT_SOURCE_ID): Promise<Board[]> {
  const answer = (await getJson(boardListUrl(showNsfw, source), 'boards')) as { boards?: unknown } | null;
  return listOf<Board>(answer?.boards, 'boards');
}

/** The threads of every catalog page, in page order, cleaned of malformed entries. */
export function catalogEntries(pages: unknown): Post[] {
  return catalogPosts(listOf<unknown>(pages, 'catalog'));
}

/**
 * A board's catalog answer page by page, each page parsed only when reached
 * (see jsonArrayItems), for a look at its first threads that builds no other
 * page's posts. The pages are as the proxy sent them: catalogPosts cleans them.
 */
export async function fetchCatalogPages(
  boardId: string,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
): Promise<Iterable<unknown>> {
  return fetchCatalogPagesOf(catalogRef(boardId, showNsfw, source));
}

/** fetchCatalogPages for a catalog request. */
export async function fetchCatalogPagesOf(ref: CatalogRef): Promise<Iterable<unknown>> {
  const response = await platformService.fetch(catalogRefUrl(ref));
  if (!response.ok) throw new Error(`Failed to fetch catalog: ${response.status}`);
  return jsonArrayItems(await response.text());
}

/** A board's catalog: the opening posts of its threads, as the proxy orders them. */
export async function fetchCatalogThreads(
  boardId: string,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
): Promise<Post[]> {
  return fetchCatalogOf(catalogRef(boardId, showNsfw, source));
}

/** fetchCatalogThreads for a catalog request. */
export async function fetchCatalogOf(ref: CatalogRef): Promise<Post[]> {
  return catalogEntries(await getJson(catalogRefUrl(ref), 'catalog'));
}

/** A thread's posts, opening post first. */
export async function fetchThreadPosts(
  boardId: string,
  threadNo: number | string,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
): Promise<Post[]> {
  return fetchThreadOf(threadRef(boardId, Number(threadNumberText(threadNo)), showNsfw, source));
}

/** fetchThreadPosts for a thread request. */
export async function fetchThreadOf(ref: ThreadRef): Promise<Post[]> {
  const answer = (await getJson(threadRefUrl(ref), 'thread')) as { posts?: unknown } | null;
  return listOf<Post>(answer?.posts, 'thread');
}
