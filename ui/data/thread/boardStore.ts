// The board list of the current source and the catalog of the board being
// browsed. Not persisted. The catalog shows only the answer of the latest
// fetchCatalog; a board list answer for a source or mode that is no longer
// the one last asked for is dropped. The list remembers the NSFW mode it was
// loaded in, so asking for the other mode loads it again.
import { create } from 'zustand';
import { catalogRef, proxyMode, type ProxyMode, type RequestPriority, fetchBoardList, errorMessage, DEFAULT_SOURCE_ID } from '../api';
import { catalogCache, catalogKey, loadCatalogOf } from '../cache';
import { filterCatalog, type CatalogSortOption } from './catalogSearch';
import type { Board, CatalogThread } from '../api';

export type BoardViewMode = 'catalog' | 'gallery' | 'large' | 'list' | 'compact';

export interface BoardState {
  boards: Board[];
  boardsLoaded: boolean;
  boardsSource: string;
  /** The proxy mode the list was loaded in; null until a load has ended. */
  boardsMode: ProxyMode | null;
  currentBoardId: string | null;
  lastLoadedBoardKey: string | null;
  threads: CatalogThread[];
  searchText: string;
  sortOption: CatalogSortOption | string;
  viewMode: BoardViewMode | string;
  isLoading: boolean;
  isRefreshing: boolean;
  /** Why the last catalog request failed. */
  error: string | null;
  /** Why the last board-list request failed; cleared by a successful one. */
  boardsError: string | null;
  /** The board list last asked for is on its way (a first load, a reload or a retry). */
  boardsLoading: boolean;

  fetchBoards(force?: boolean, showNsfw?: boolean, source?: string): Promise<void>;
  fetchCatalog(boardId: string, showNsfw?: boolean, source?: string, force?: boolean): Promise<void>;
  /** A catalog asked for ahead: in the background on a hover, for the user when its view is entered. */
  prefetchCatalog(boardId: string, showNsfw?: boolean, source?: string, priority?: RequestPriority): Promise<void>;
  setSearchText(text: string): void;
  setSortOption(option: CatalogSortOption | string): void;
  setViewMode(mode: BoardViewMode | string): void;
  getFilteredThreads(): CatalogThread[];
}

let catalogSeq = 0;
/** The source and mode of the last board list asked for, and its request while the answer is awaited. */
let boardsWanted: { source: string; mode: ProxyMode; pending: boolean; request: Promise<void> } | null = null;

export const useBoardStore = create<BoardState>()((set, get) => ({
  boards: [],
  boardsLoaded: false,
  boardsSource: DEFAULT_SOURCE_ID,
  boardsMode: null,
  currentBoardId: null,
  lastLoadedBoardKey: null,
  threads: [],
  searchText: '',
  sortOption: 'bumpOrder',
  viewMode: 'catalog',
  isLoading: false,
  isRefreshing: false,
  error: null,
  boardsError: null,
  boardsLoading: false,

  async fetchBoards(force = false, showNsfw = false, source = DEFAULT_SOURCE_ID) {
    const state = get();
    const sourceChanged = source !== state.boardsSource;
    const mode = proxyMode(showNsfw);
    // The same list is already on its way: wait for that answer instead of asking again.
    if (!force && boardsWanted?.pending && boardsWanted.source === source && boardsWanted.mode === mode) return boardsWanted.request;
    if (state.boardsLoaded && !force && !sourceChanged && state.boardsMode === mode) return;
    if (sourceChanged) {
      set({
        boards: [],
        boardsLoaded: false,
        boardsSource: source,
        boardsMode: null,
        currentBoardId: null,
        lastLoadedBoardKey: null,
        threads: [],
        error: null,
        boardsError: null,
      });
    }
    const stillWanted = () => boardsWanted?.source === source && boardsWanted.mode === mode;
    const load = async () => {
      try {
        const boards = await fetchBoardList(showNsfw, source);
        if (stillWanted()) set({ boards, boardsLoaded: true, boardsSource: source, boardsMode: mode, boardsError: null, boardsLoading: false });
      } catch (e) {
        // The list keeps its own error: a failed reload never takes the place of a good catalog.
        if (stillWanted()) set({ boardsLoaded: true, boardsSource: source, boardsError: errorMessage(e), boardsLoading: false });
      }
    };
    set({ boardsLoading: true });
    const wanted: NonNullable<typeof boardsWanted> = { source, mode, pending: true, request: Promise.resolve() };
    boardsWanted = wanted;
    wanted.request = load().finally(() => {
      wanted.pending = false;
    });
    return wanted.request;
  },

  async fetchCatalog(boardId, showNsfw = false, source = DEFAULT_SOURCE_ID, force = false) {
    const key = catalogKey(boardId, showNsfw, source);
    const entry = catalogCache.get(key);
    const fresh = catalogCache.isFresh(entry);
    const state = get();
    const sameBoard = state.threads.length > 0 && state.currentBoardId === boardId && state.lastLoadedBoardKey === key;
    const seq = ++catalogSeq;

    if (entry) {
      set({
        currentBoardId: boardId,
        threads: entry.value,
        isLoading: false,
        isRefreshing: !fresh || force,
        lastLoadedBoardKey: key,
        error: null,
      });
      if (fresh && !force) return;
    } else {
      set({
        currentBoardId: boardId,
        threads: sameBoard ? state.threads : [],
        isLoading: !sameBoard,
        isRefreshing: sameBoard,
        error: null,
      });
    }

    try {
      const threads = await loadCatalogOf(catalogRef(boardId, showNsfw, source, 'user'), force);
      if (seq !== catalogSeq) return;
      set({ threads, isLoading: false, isRefreshing: false, error: null, currentBoardId: boardId, lastLoadedBoardKey: key });
    } catch (e) {
      if (seq !== catalogSeq) return;
      set({ error: errorMessage(e), isLoading: false, isRefreshing: false });
    }
  },

  async prefetchCatalog(boardId, showNsfw = false, source = DEFAULT_SOURCE_ID, priority = 'background') {
    try {
      await loadCatalogOf(catalogRef(boardId, showNsfw, source, priority));
    } catch {
      // a prefetch leaves no trace; the catalog view asks again
    }
  },

  setSearchText: (searchText) => set({ searchText }),
  setSortOption: (sortOption) => set({ sortOption }),
  setViewMode: (viewMode) => set({ viewMode }),
  getFilteredThreads: () => {
    const { threads, searchText, sortOption } = get();
    return filterCatalog(threads, searchText, sortOption);
  },
}));

export { loadCatalog, toCatalogThreads, catalogKey } from '../cache';
