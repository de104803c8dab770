// The three data requests, always through the proxy (platformService.fetch
// adds the access token). Nothing is cached here: the stores cache.
import { platformService } from '../../core/platformService';
import { boardListUrl, catalogUrl, threadUrl } from './apiUrls';
import { catalogPosts } from './catalogEntries';
import { DEFAULT_SOURCE_ID } from './imageboardSources';
import type { Board, Post } from './imageboardTypes';
import { jsonArrayItems } from './jsonArrayItems';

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
  const response = await platformService.fetch(catalogUrl(boardId, showNsfw, source));
  if (!response.ok) throw new Error(`Failed to fetch catalog: ${response.status}`);
  return jsonArrayItems(await response.text());
}

/** A board's catalog: the opening posts of its threads, as the proxy orders them. */
export async function fetchCatalogThreads(
  boardId: string,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
): Promise<Post[]> {
  return catalogEntries(await getJson(catalogUrl(boardId, showNsfw, source), 'catalog'));
}

/** A thread's posts, opening post first. */
export async function fetchThreadPosts(
  boardId: string,
  threadNo: number | string,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
): Promise<Post[]> {
  const answer = (await getJson(threadUrl(boardId, threadNo, showNsfw, source), 'thread')) as { posts?: unknown } | null;
  return listOf<Post>(answer?.posts, 'thread');
}
