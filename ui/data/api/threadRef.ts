// What names one catalog or thread request: the source, the proxy's mode (what
// the NSFW setting selects), the board and, for a thread, its number; and
// whether a person waits for the answer or it is fetched ahead.
import { proxyMode, type ProxyMode } from './apiUrls';
import { DEFAULT_SOURCE_ID } from './imageboardSources';

export type RequestPriority = 'user' | 'background';

export interface CatalogRef {
  source: string;
  mode: ProxyMode;
  board: string;
  priority: RequestPriority;
}

export interface ThreadRef extends CatalogRef {
  thread: number;
}

export function catalogRef(
  board: string,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
  priority: RequestPriority = 'user',
): CatalogRef {
  return { source, mode: proxyMode(showNsfw), board, priority };
}

export function threadRef(
  board: string,
  thread: number,
  showNsfw = false,
  source: string = DEFAULT_SOURCE_ID,
  priority: RequestPriority = 'user',
): ThreadRef {
  return { source, mode: proxyMode(showNsfw), board, thread, priority };
}
