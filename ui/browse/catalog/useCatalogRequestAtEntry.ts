import { useRef } from 'react';
import { useBoardStore } from '../../data/thread';

/**
 * Starts the board's catalog request while the view first renders, before
 * its first commit: the request is under way while the layout measures and
 * the skeleton paints, and the view's own `fetchCatalog` (an effect, after
 * those commits) joins it. Once per board, mode and source; the catalog
 * cache shares the request and answers a fresh copy without one. The user
 * waits for this catalog: the request goes as theirs, not as one fetched ahead.
 */
export function useCatalogRequestAtEntry(ready: boolean, boardId: string, showNsfw: boolean, source: string): void {
  const started = useRef<string | null>(null);
  const key = `${source}\n${showNsfw}\n${boardId}`;
  if (ready && boardId && started.current !== key) {
    started.current = key;
    void useBoardStore.getState().prefetchCatalog(boardId, showNsfw, source, 'user');
  }
}
