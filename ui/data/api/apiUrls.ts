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
  const url = new URL(path.replace(/^\/+/, ''), apiBase);
  if (url.origin !== new URL(apiBase).origin || !url.pathname.startsWith(apiBasePath)) {
    throw new Error(`Request path leaves the API: ${path}`);
  }
  url.searchParams.set('mode', proxyMode(showNsfw));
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
  if (source === DEFAULT_SOURCE_ID) return buildApiUrl(`${boardSegment(boardId)}/catalog.json`, showNsfw, source);
  boardSegment(boardId);
  return buildApiUrl(`catalog?board=${encodeURIComponent(boardId)}`, showNsfw, source);
}

export function threadUrl(
  boardId: string,
  threadNo: number | string,
  showNsfw: boolean,
  source: string = DEFAULT_SOURCE_ID,
): string {
  return buildApiUrl(`${boardSegment(boardId)}/thread/${threadNumberText(threadNo)}.json`, showNsfw, source);
}
