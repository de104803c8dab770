// The three data requests, always through the proxy (platformService.fetch
// adds the access token). Nothing is cached here: the stores cache. A request
// fetched ahead, that nobody waits for, carries the background mark: the
// built-in proxy serves the requests a person waits for ahead of it.
import { platformService } from '../../core/platformService';
import { boardListUrl, catalogRefUrl, threadNumberText, threadRefUrl } from './apiUrls';
import { catalogPosts, threadPosts } from './catalogEntries';
import { DEFAULT_SOURCE_ID } from './imageboardSources';
import type { Board, Post } from './imageboardTypes';
import { jsonArrayItems } from './jsonArrayItems';
import { failureMessage, type FailedRequest } from './requestFailure';
import { catalogRef, threadRef, type CatalogRef, type RequestPriority, type ThreadRef } from './threadRef';

export const BACKGROUND_HEADER = 'X-Driftwell-Background';

/** How a request leaves: background ones with their mark, the others as they always did. */
function send(url: string, priority: RequestPriority): Promise<Response> {
  if (priority === 'background') return platformService.fetch(url, { headers: { [BACKGROUND_HEADER]: '1' } });
  return platformService.fetch(url);
}

/** The answer, when it is ok; else the failure's message as an error. */
async function okAnswer(url: string, what: FailedRequest, source: string, priority: RequestPriority): Promise<Response> {
  const response = await send(url, priority);
  if (!response.ok) throw new Error(await failureMessage(response, what, source));
  return response;
}

async function getJson(url: string, what: FailedRequest, source: string, priority: RequestPriority = 'user'): Promise<unknown> {
  return (await okAnswer(url, what, source, priority)).json();
}

function listOf<T>(value: unknown, what: string): T[] {
  if (!Array.isArray(value)) throw new Error(`Unexpected answer for ${what}`);
  return value as T[];
}

/** The board list of a source, in the proxy's order. */
export async function fetchBoardList(showNsfw = false, source: string = DEFAULT_SOURCE_ID): Promise<Board[]> {
  const answer = (await getJson(boardListUrl(showNsfw, source), 'boards', source)) as { boards?: unknown } | null;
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
  priority: RequestPriority = 'user',
): Promise<Iterable<unknown>> {
  return fetchCatalogPagesOf(catalogRef(boardId, showNsfw, source, priority));
}

/** fetchCatalogPages for a catalog request. */
export async function fetchCatalogPagesOf(ref: CatalogRef): Promise<Iterable<unknown>> {
  const response = await okAnswer(catalogRefUrl(ref), 'catalog', ref.source, ref.priority);
  return jsonArrayItems(await response.text());
}

/** A board's catalog: the opening posts of its threads, as the proxy orders them. */
export async function fetchCatalogThreads(
  boardId: string,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
  priority: RequestPriority = 'user',
): Promise<Post[]> {
  return fetchCatalogOf(catalogRef(boardId, showNsfw, source, priority));
}

/** fetchCatalogThreads for a catalog request. */
export async function fetchCatalogOf(ref: CatalogRef): Promise<Post[]> {
  return catalogEntries(await getJson(catalogRefUrl(ref), 'catalog', ref.source, ref.priority));
}

/** A thread's posts, opening post first; entries that are not posts are skipped. */
export async function fetchThreadPosts(
  boardId: string,
  threadNo: number | string,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
  priority: RequestPriority = 'user',
): Promise<Post[]> {
  return fetchThreadOf(threadRef(boardId, Number(threadNumberText(threadNo)), showNsfw, source, priority));
}

/** fetchThreadPosts for a thread request. */
export async function fetchThreadOf(ref: ThreadRef): Promise<Post[]> {
  const answer = (await getJson(threadRefUrl(ref), 'thread', ref.source, ref.priority)) as { posts?: unknown } | null;
  return threadPosts(listOf<unknown>(answer?.posts, 'thread'));
}
