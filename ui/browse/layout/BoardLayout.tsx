import { useCallback, useEffect, useState } from 'react';
import { Outlet, useParams } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useStatsStore } from '../../data/library';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { CatalogView } from '../catalog/CatalogView';
import { CatalogScrollContext } from './scrollPane';
import { catalogPaneMaxWidth } from './paneWidth';
import { usePaneDrag } from './usePaneDrag';

/** A board: the catalog pane, the separator and the thread pane; or the single pane. */
export function BoardLayout() {
  const { boardId = '' } = useParams();
  const { triPane, width, setWidth } = useSettingsStore(
    useShallow((s) => ({ triPane: s.useTriPaneLayout, width: s.catalogPaneWidth, setWidth: s.setCatalogPaneWidth })),
  );
  const trackBoardVisit = useStatsStore((s) => s.trackBoardVisit);
  const [pane, setPane] = useState<HTMLElement | null>(null);
  const shownWidth = useCallback(() => pane?.getBoundingClientRect().width, [pane]);
  const { dragging, onMouseDown } = usePaneDrag(width, setWidth, shownWidth);

  useEffect(() => {
    if (boardId) trackBoardVisit(boardId);
  }, [boardId, trackBoardVisit]);

  if (!triPane) {
    return (
      <section data-testid="board-layout" data-layout="single" className="flex h-full min-h-0 flex-col overflow-hidden">
        <Outlet />
      </section>
    );
  }
  return (
    <div data-testid="board-layout" data-layout="tri" className="flex h-full min-h-0 overflow-hidden">
      <div
        ref={setPane}
        data-testid="catalog-pane"
        style={{ width, maxWidth: catalogPaneMaxWidth }}
        className="pane-scrollbar h-full shrink-0 overflow-y-auto border-r border-zinc-200 dark:border-zinc-800"
      >
        <CatalogScrollContext.Provider value={pane}>
          <CatalogView />
        </CatalogScrollContext.Provider>
      </div>
      <div
        role="separator"
        aria-orientation="vertical"
        title="Drag to resize"
        data-testid="pane-separator"
        onMouseDown={onMouseDown}
        className={
          'relative w-2 shrink-0 cursor-col-resize ' + (dragging ? 'bg-[color-mix(in_oklab,var(--accent)_10%,transparent)]' : 'bg-transparent')
        }
      >
        <span className="absolute inset-y-0 left-1/2 w-px -translate-x-1/2 bg-zinc-200 dark:bg-zinc-800" />
      </div>
      <section data-testid="thread-pane" className="h-full min-w-0 flex-1 overflow-hidden">
        <Outlet />
      </section>
    </div>
  );
}
