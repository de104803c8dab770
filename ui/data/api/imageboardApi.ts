// The three data requests, always through the proxy (platformService.fetch
// adds the access token). Nothing is cached here: the stores cache. A request
// fetched ahead, that nobody waits for, carries the background mark: the
// built-in proxy serves the requests a person waits for ahead of it.
import { platformService } from '../../core/platformService';
import { boardListUrl, catalogRefUrl, threadNumberText, threadRefUrl } from './apiUrls';
import { catalogPosts, threadPosts } from './catalogEntries';
import { DEFAULT_SOURCE_ID } from './imageboardSources';
import type { Board, Post } from './imageboardTypes';
import { streamJsonArrayItems } from './jsonArrayItems';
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

/** How many bytes of a body are decoded to text at a time. */
export const TEXT_WINDOW = 16 * 1024;

/**
 * A body's text in pieces, decoded TEXT_WINDOW bytes at a time as it is read
 * (as text() decodes it). Ending the iteration before the body's end cancels
 * the rest of the body.
 */
async function* bodyText(body: ReadableStream<Uint8Array>): AsyncGenerator<string, void, undefined> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let finished = false;
  try {
    for (let read = await reader.read(); !read.done; read = await reader.read()) {
      const bytes = read.value;
      for (let at = 0; at < bytes.byteLength; at += TEXT_WINDOW) yield decoder.decode(bytes.subarray(at, at + TEXT_WINDOW), { stream: true });
    }
    finished = true;
    const rest = decoder.decode();
    if (rest) yield rest;
  } finally {
    if (!finished) await reader.cancel().catch(() => {});
    reader.releaseLock();
  }
}

/**
 * A board's catalog answer page by page, each page parsed once its text is
 * in (see streamJsonArrayItems), for a look at its first threads: the body is
 * read only as far as the pages taken, the rest is cancelled when the caller
 * stops, and no other page's text or posts are built. The pages are as the
 * proxy sent them: catalogPosts cleans them.
 */
export async function fetchCatalogPages(
  boardId: string,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
  priority: RequestPriority = 'user',
): Promise<AsyncIterable<unknown>> {
  return fetchCatalogPagesOf(catalogRef(boardId, showNsfw, source, priority));
}

/** fetchCatalogPages for a catalog request. */
export async function fetchCatalogPagesOf(ref: CatalogRef): Promise<AsyncIterable<unknown>> {
  const response = await okAnswer(catalogRefUrl(ref), 'catalog', ref.source, ref.priority);
  const body = response.body;
  return streamJsonArrayItems(body ? bodyText(body) : (async function* () {})());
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
