import { useCallback, useEffect, useState, useSyncExternalStore, type MouseEvent as ReactMouseEvent } from 'react';
import { Link, Outlet, useParams } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useStatsStore } from '../../data/library';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useUiStore } from '../../core/uiStore';
import { boardPath } from '../../core/routes/paths';
import { CatalogView } from '../catalog/CatalogView';
import { CatalogScrollContext } from './scrollPane';
import { paneLayout } from './paneWidth';
import { usePaneDrag } from './usePaneDrag';

const subscribeResize = (onChange: () => void) => {
  window.addEventListener('resize', onChange);
  return () => window.removeEventListener('resize', onChange);
};
const windowWidth = () => window.innerWidth;
const rootFontSize = () => parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;

/** A board: the catalog pane, the separator and the thread pane; or the single pane. */
export function BoardLayout() {
  const { boardId = '', threadNo } = useParams();
  const { triPane, width, setWidth, sidebarCollapsed } = useSettingsStore(
    useShallow((s) => ({
      triPane: s.useTriPaneLayout,
      width: s.catalogPaneWidth,
      setWidth: s.setCatalogPaneWidth,
      sidebarCollapsed: s.sidebarCollapsed,
      // The root font size follows it: read again when it changes.
      fontScale: s.fontScale,
    })),
  );
  const { heldOpen, setSidebarGivesWay } = useUiStore(useShallow((s) => ({ heldOpen: s.sidebarHeldOpen, setSidebarGivesWay: s.setSidebarGivesWay })));
  const trackBoardVisit = useStatsStore((s) => s.trackBoardVisit);
  const innerWidth = useSyncExternalStore(subscribeResize, windowWidth);
  const layout = paneLayout({
    windowWidth: innerWidth,
    rem: rootFontSize(),
    threadOpen: threadNo !== undefined,
    sidebarCollapsed,
    sidebarHeldOpen: heldOpen,
    storedWidth: width,
  });
  const givesWay = triPane && layout.sidebarGivesWay;
  const [pane, setPane] = useState<HTMLElement | null>(null);
  const shownWidth = useCallback(() => pane?.getBoundingClientRect().width, [pane]);
  const { dragging, onMouseDown } = usePaneDrag(width, setWidth, shownWidth);

  useEffect(() => {
    if (boardId) trackBoardVisit(boardId);
  }, [boardId, trackBoardVisit]);

  // The sidebar gives way only while this board needs it; a hold the user asked for ends with it.
  useEffect(() => {
    setSidebarGivesWay(givesWay);
  }, [givesWay, heldOpen, setSidebarGivesWay]);
  useEffect(() => () => setSidebarGivesWay(false), [setSidebarGivesWay]);

  if (!triPane) {
    return (
      <section data-testid="board-layout" data-layout="single" className="flex h-full min-h-0 flex-col overflow-hidden">
        <Outlet />
      </section>
    );
  }
  const { mode } = layout;
  // Out of sight, the catalog keeps its box (and so its scroll position) under the thread.
  const paneClass =
    mode === 'catalog'
      ? 'min-w-0 flex-1'
      : mode === 'split'
        ? 'shrink-0'
        : 'invisible absolute inset-0';
  return (
    <div data-testid="board-layout" data-layout="tri" data-panes={mode} className="relative flex h-full min-h-0 overflow-hidden">
      <div
        ref={setPane}
        data-testid="catalog-pane"
        aria-hidden={mode === 'thread' ? true : undefined}
        inert={mode === 'thread' ? true : undefined}
        style={mode === 'split' ? { width: layout.catalogWidth } : undefined}
        className={'pane-scrollbar h-full overflow-x-hidden overflow-y-auto border-r border-zinc-200 dark:border-zinc-800 ' + paneClass}
      >
        <CatalogScrollContext.Provider value={pane}>
          <CatalogView />
        </CatalogScrollContext.Provider>
      </div>
      {mode === 'split' && <PaneSeparator dragging={dragging} onMouseDown={onMouseDown} />}
      {mode !== 'catalog' && (
        <section data-testid="thread-pane" className="flex h-full min-w-0 flex-1 flex-col overflow-hidden">
          {mode === 'thread' && (
            <div className="flex shrink-0 items-center border-b border-zinc-200 px-2 py-1 dark:border-zinc-800">
              <Link
                to={boardPath(boardId)}
                data-testid="back-to-catalog"
                className="flex items-center gap-1 rounded-md px-2 py-1 text-sm font-medium text-[var(--accent-text)] hover:bg-zinc-100 dark:hover:bg-zinc-800"
              >
                <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true" className="h-4 w-4">
                  <path d="M15 18l-6-6 6-6" />
                </svg>
                Back to catalog
              </Link>
            </div>
          )}
          <div className="min-h-0 flex-1">
            <Outlet />
          </div>
        </section>
      )}
    </div>
  );
}

/**
 * The handle between the panes: a strip with a grip in its middle, whose
 * grabbing area reaches a few pixels into both panes, so a press just beside
 * it drags the pane instead of selecting text across the page.
 */
function PaneSeparator({ dragging, onMouseDown }: { dragging: boolean; onMouseDown: (e: ReactMouseEvent) => void }) {
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      title="Drag to resize"
      data-testid="pane-separator"
      onMouseDown={onMouseDown}
      className={
        'group relative z-10 w-2 shrink-0 cursor-col-resize select-none ' +
        (dragging ? 'bg-[color-mix(in_oklab,var(--accent)_10%,transparent)]' : 'bg-transparent hover:bg-[color-mix(in_oklab,var(--accent)_6%,transparent)]')
      }
    >
      <span aria-hidden="true" className="absolute inset-y-0 -right-1.5 -left-1.5" />
      <span className="absolute inset-y-0 left-1/2 w-px -translate-x-1/2 bg-zinc-200 dark:bg-zinc-800" />
      <span
        aria-hidden="true"
        data-testid="pane-grip"
        className={
          'absolute top-1/2 left-1/2 h-10 w-1.5 -translate-x-1/2 -translate-y-1/2 rounded-full ' +
          (dragging ? 'bg-[var(--accent)]' : 'bg-zinc-300 group-hover:bg-[var(--accent)] dark:bg-zinc-600')
        }
      />
    </div>
  );
}
