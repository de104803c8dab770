// The request URLs of the three kinds of imageboard data. Board ids and
// thread numbers become single path segments; ids that would move the path
// ("." and "..") and thread numbers that are not decimal are refused before
// any request is made.
import { DEFAULT_SOURCE_ID } from './imageboardSources';
import { apiBaseUrl } from '../../core/net/proxyEndpoint';

export type ProxyMode = 'minimal' | 'appstore';

/** "minimal" while NSFW content is shown, else "appstore". */
export function proxyMode(showNsfw: boolean): ProxyMode {
  return showNsfw ? 'minimal' : 'appstore';
}

const apiBase = `${apiBaseUrl.replace(/\/+$/, '')}/`;
const apiBasePath = new URL(apiBase).pathname;

/**
 * A URL under the API base for a relative path (a "?" in it starts the
 * query), with `mode` and, for every source but 4chan, `source` set.
 */
export function buildApiUrl(path: string, showNsfw: boolean, source: string = DEFAULT_SOURCE_ID): string {
  return modeApiUrl(path, proxyMode(showNsfw), source);
}

function modeApiUrl(path: string, mode: ProxyMode, source: string): string {
  const url = new URL(path.replace(/^\/+/, ''), apiBase);
  if (url.origin !== new URL(apiBase).origin || !url.pathname.startsWith(apiBasePath)) {
    throw new Error(`Request path leaves the API: ${path}`);
  }
  url.searchParams.set('mode', mode);
  if (source !== DEFAULT_SOURCE_ID) url.searchParams.set('source', source);
  return url.toString();
}

/** A board id as one path segment; refuses empty ids and "." or "..". */
export function boardSegment(boardId: string): string {
  if (typeof boardId !== 'string' || boardId === '' || boardId === '.' || boardId === '..') {
    throw new Error(`Invalid board id: "${String(boardId)}"`);
  }
  return encodeURIComponent(boardId);
}

/** A thread number in decimal; refuses anything but a non-negative integer (or its decimal digits). */
export function threadNumberText(threadNo: number | string): string {
  const n = typeof threadNo === 'string' && /^[0-9]+$/.test(threadNo) ? Number(threadNo) : threadNo;
  if (typeof n !== 'number' || !Number.isSafeInteger(n) || n < 0) {
    throw new Error(`Invalid thread number: "${String(threadNo)}"`);
  }
  return String(n);
}

export function boardListUrl(showNsfw: boolean, source: string = DEFAULT_SOURCE_ID): string {
  return buildApiUrl('boards.json', showNsfw, source);
}

export function catalogUrl(boardId: string, showNsfw: boolean, source: string = DEFAULT_SOURCE_ID): string {
  return catalogRefUrl({ source, mode: proxyMode(showNsfw), board: boardId });
}

/** The catalog's URL for a request's source, mode and board. */
export function catalogRefUrl({ source, mode, board }: { source: string; mode: ProxyMode; board: string }): string {
  if (source === DEFAULT_SOURCE_ID) return modeApiUrl(`${boardSegment(board)}/catalog.json`, mode, source);
  boardSegment(board);
  return modeApiUrl(`catalog?board=${encodeURIComponent(board)}`, mode, source);
}

export function threadUrl(
  boardId: string,
  threadNo: number | string,
  showNsfw: boolean,
  source: string = DEFAULT_SOURCE_ID,
): string {
  return threadRefUrl({ source, mode: proxyMode(showNsfw), board: boardId, thread: threadNo });
}

/** The thread's URL for a request's source, mode, board and thread number. */
export function threadRefUrl({ source, mode, board, thread }: { source: string; mode: ProxyMode; board: string; thread: number | string }): string {
  return modeApiUrl(`${boardSegment(board)}/thread/${threadNumberText(thread)}.json`, mode, source);
}
