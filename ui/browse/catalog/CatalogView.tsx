import { useEffect, useMemo, useRef } from 'react';
import { useMatch, useParams } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useBoardStore, catalogSearchMatches, filterCatalog } from '../../data/thread';
import { useFiltersStore, isNsfwBoard, useRulesReady } from '../../data/filters';
import { EmptyState } from '../../core/controls/EmptyState';
import { failureState } from '../../core/errors/plainFailure';
import { normalizeBoardViewMode } from '../../core/settings/normalizers';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { REFRESH_EVENT, SEARCH_EVENT, isMeantFor } from '../../core/viewEvents';
import { useStoreValueAfterNextPaint } from '../../core/hooks/useAfterNextPaint';
import { useCatalogScrollElement } from '../layout/scrollPane';
import { CatalogHeader } from './CatalogHeader';
import { applyFilterRules, catalogBodyState, effectiveViewMode } from './catalogRows';
import { CatalogSkeleton } from './CatalogSkeleton';
import { CatalogThreads } from './CatalogThreads';
import { usePaneColumns } from './catalogGrids';
import { useCatalogHeader } from './useCatalogHeader';
import { useCatalogRequestAtEntry } from './useCatalogRequestAtEntry';
import { useCatalogCardKeys } from './catalogKeys';

const searchTextOf = (s: { searchText: string }) => s.searchText;

/** One board's catalog: header, then the threads in the chosen mode, or its loading, error or empty state. */
export function CatalogView() {
  const { boardId = '' } = useParams();
  const settings = useSettingsStore(
    useShallow((s) => ({
      hasHydrated: s.hasHydrated,
      showNsfw: s.showNsfw,
      source: s.selectedSource,
      defaultBoardViewMode: s.defaultBoardViewMode,
      textOnlyMode: s.textOnlyMode,
    })),
  );
  const store = useBoardStore(
    useShallow((s) => ({
      threads: s.threads,
      sortOption: s.sortOption,
      viewMode: s.viewMode,
      isLoading: s.isLoading,
      isRefreshing: s.isRefreshing,
      error: s.error,
      currentBoardId: s.currentBoardId,
      boards: s.boards,
    })),
  );
  const { fetchCatalog, setSortOption, setViewMode } = useBoardStore.getState();
  const filters = useFiltersStore((s) => s.filters);
  const rulesReady = useRulesReady(filters);
  const { hasHydrated, showNsfw, source, textOnlyMode } = settings;
  const searchRef = useRef<HTMLInputElement>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  useCatalogCardKeys(rootRef, useMatch('/board/:boardId/thread/*') !== null);
  const scroller = useCatalogScrollElement();
  const { headerRef, headerHeight, headerVisible } = useCatalogHeader(scroller, boardId);
  const columns = usePaneColumns(scroller);
  useCatalogRequestAtEntry(hasHydrated, boardId, showNsfw, source);

  useEffect(() => {
    if (hasHydrated && boardId) void fetchCatalog(boardId, showNsfw, source);
  }, [hasHydrated, boardId, showNsfw, source, fetchCatalog]);

  useEffect(() => {
    if (hasHydrated && boardId) setViewMode(normalizeBoardViewMode(settings.defaultBoardViewMode));
  }, [hasHydrated, boardId, settings.defaultBoardViewMode, setViewMode]);

  useEffect(() => {
    const onRefresh = (e: Event) => {
      if (hasHydrated && boardId && isMeantFor(e, 'catalog')) void fetchCatalog(boardId, showNsfw, source, true);
    };
    const onSearch = (e: Event) => {
      if (isMeantFor(e, 'catalog')) searchRef.current?.focus();
    };
    window.addEventListener(REFRESH_EVENT, onRefresh);
    window.addEventListener(SEARCH_EVENT, onSearch);
    return () => {
      window.removeEventListener(REFRESH_EVENT, onRefresh);
      window.removeEventListener(SEARCH_EVENT, onSearch);
    };
  }, [hasHydrated, boardId, showNsfw, source, fetchCatalog]);

  const board = store.boards.find((b) => b.board === boardId);
  const blurNsfw = isNsfwBoard(boardId, board);
  // The sorted threads the filter rules leave stay drawn whatever the search; a keystroke only
  // tells which of them match, and the cards that do not are hidden in place: a keystroke
  // re-renders only the cards it hides or brings back, and a card brought back is already built
  // with its picture loaded. The cards (and the count and the empty panel with them) take the
  // text up once the keystroke's frame has painted the field: a keystroke re-renders the field
  // alone (this view does not read the search text from the store), that frame lays out and
  // paints the field alone, and the grid's new layout and its repaint of the pane come in the
  // frame after.
  const searchText = useStoreValueAfterNextPaint(useBoardStore, searchTextOf, 'sync');
  const sorted = useMemo(() => filterCatalog(store.threads, '', store.sortOption), [store.threads, store.sortOption]);
  const shown = useMemo(() => applyFilterRules(sorted, filters), [sorted, filters]);
  const matches = useMemo(() => catalogSearchMatches(shown.threads, searchText), [shown, searchText]);
  const shownCount = matches ? matches.size : shown.threads.length;
  const mode = effectiveViewMode(store.viewMode, textOnlyMode);
  const boardChangePending = !!boardId && store.currentBoardId !== boardId;
  const body = catalogBodyState({
    // Until a regex rule can run, the threads it would hide are not shown.
    hasHydrated: hasHydrated && rulesReady,
    isLoading: store.isLoading,
    isRefreshing: store.isRefreshing,
    error: store.error,
    shownCount,
    boardChangePending,
  });
  const refresh = () => void fetchCatalog(boardId, showNsfw, source, true);

  return (
    <div ref={rootRef} data-testid="catalog-view" className="relative min-h-full">
      <CatalogHeader
        boardId={boardId}
        title={board?.title}
        count={shownCount}
        sortOption={store.sortOption}
        onSort={setSortOption}
        mode={mode}
        textOnlyMode={textOnlyMode}
        onMode={setViewMode}
        onRefresh={refresh}
        searchRef={searchRef}
        headerRef={headerRef}
        visible={headerVisible}
      />
      <div className="p-4" style={{ paddingTop: headerHeight + 16 }} data-testid="catalog-body" data-state={body} data-shown-search={searchText}>
        {body === 'skeleton' && <CatalogSkeleton mode={mode} columns={columns} />}
        {body === 'error' && (
          <EmptyState tone="error" title="Could not load this catalog" {...failureState(store.error ?? '')} actionLabel="Retry" onAction={refresh} />
        )}
        {body === 'empty' && <EmptyState title="No threads found" description={searchText ? 'Try a different search' : undefined} />}
        {/* A search that matches nothing keeps the cards, all hidden, for the next keystroke. */}
        {(body === 'threads' || (body === 'empty' && matches && shown.threads.length > 0)) && (
          <CatalogThreads mode={mode} threads={shown.threads} matches={matches} highlighted={shown.highlighted} blurNsfw={blurNsfw} columns={columns} />
        )}
      </div>
      {store.isRefreshing && body !== 'skeleton' && (
        <div
          data-testid="refresh-pill"
          className="pointer-events-none fixed right-4 bottom-4 z-30 rounded-full bg-zinc-900/85 px-3 py-1.5 text-xs font-medium text-white shadow-lg"
        >
          Refreshing /{boardId}/...
        </div>
      )}
    </div>
  );
}
