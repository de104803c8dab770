// The "For You" page: the ranked feed as a grid of catalog cards, with a
// search box and three counters. Only the newest load sets what is shown, and
// threads the current settings no longer allow (another source, NSFW turned
// off) leave the screen at once, before any reload has finished.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Link } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { ThreadCard } from '../../browse';
import { useBoardStore } from '../../data/thread';
import { useFiltersStore, boardsByNormalizedId, isNsfwBoard } from '../../data/filters';
import { useHiddenPostsStore, useHistoryStore, useWatchlistStore } from '../../data/library';
import type { Board } from '../../data/api';
import { EmptyState } from '../../core/controls/EmptyState';
import { failureState } from '../../core/errors/plainFailure';
import { SearchInput } from '../../core/controls/SearchInput';
import { ShimmerBlock } from '../../core/controls/ShimmerBlock';
import { boardPath } from '../../core/routes/paths';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useBoardSettings } from '../../core/settings/useBoardSettings';
import { REFRESH_EVENT, SEARCH_EVENT, isMeantFor } from '../../core/viewEvents';
import { buildForYouFeed, filterForYouItems, type ForYouItem } from './forYouRanking';
import { countText } from '../../core/countText';

/** What the last completed load gave, and for which settings. */
interface LoadedFeed {
  items: ForYouItem[];
  scannedBoards: number;
  candidates: number;
  /** None while the cards are those of the catalogs in so far, the rest still on their way. */
  updatedAt: number | null;
  source: string;
  showNsfw: boolean;
  /** The board records of the list the feed was built from, for the NSFW test. */
  boards: ReadonlyMap<string, Board>;
}

/** The loaded items the current source and NSFW setting still allow. */
export function allowedForYouItems(loaded: LoadedFeed | null, source: string, showNsfw: boolean, current: ReadonlyMap<string, Board>): ForYouItem[] {
  if (!loaded || loaded.source !== source) return [];
  if (showNsfw || !loaded.showNsfw) return loaded.items;
  return loaded.items.filter((item) => !isNsfwBoard(item.boardId, loaded.boards.get(item.boardId) ?? current.get(item.boardId)));
}

function ForYouSkeleton() {
  return (
    <div className="mx-auto w-full max-w-6xl p-6" data-testid="foryou-skeleton">
      <ShimmerBlock className="h-8 w-40 rounded-lg" />
      <ShimmerBlock className="mt-2 h-4 w-80 max-w-full rounded" />
      <ShimmerBlock className="mt-5 h-10 w-full rounded-lg" />
      <div className="mt-3 flex gap-2">
        {[0, 1, 2].map((i) => (
          <ShimmerBlock key={i} className="h-6 w-32 rounded-full" />
        ))}
      </div>
      <div className="mt-5 grid grid-cols-1 gap-4 lg:grid-cols-2 xl:grid-cols-3">
        {[0, 1, 2, 3, 4, 5].map((i) => (
          <div key={i} className="overflow-hidden rounded-xl bg-white shadow-sm dark:bg-zinc-900">
            <ShimmerBlock className="aspect-[4/3] w-full" />
            <div className="flex flex-col gap-2 p-3">
              <ShimmerBlock className="h-4 w-3/4 rounded" />
              <ShimmerBlock className="h-3 w-full rounded" />
              <ShimmerBlock className="h-3 w-1/2 rounded" />
            </div>
          </div>
        ))}
      </div>
    </div>
  );
}

function RefreshGlyph() {
  return (
    <svg viewBox="0 0 24 24" width="16" height="16" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
      <path d="M20 11a8 8 0 1 0-2.34 5.66M20 4v7h-7" />
    </svg>
  );
}

const chipClass = 'rounded-full bg-zinc-100 px-2.5 py-1 text-xs text-zinc-600 dark:bg-zinc-800 dark:text-zinc-300';

function updatedText(updatedAt: number | null): string {
  if (updatedAt === null) return 'Not updated yet';
  return new Date(updatedAt).toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
}

export function ForYouView() {
  const settings = useBoardSettings();
  const { boards, boardsLoaded } = useBoardStore(useShallow((s) => ({ boards: s.boards, boardsLoaded: s.boardsLoaded })));
  const historyEntries = useHistoryStore((s) => s.entries);
  const watched = useWatchlistStore((s) => s.threads);
  const filters = useFiltersStore((s) => s.filters);
  const hiddenPosts = useHiddenPostsStore((s) => s.hiddenPosts);

  const [loaded, setLoaded] = useState<LoadedFeed | null>(null);
  const [isLoading, setIsLoading] = useState(true);
  const [isRefreshing, setIsRefreshing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const searchRef = useRef<HTMLInputElement>(null);

  const boardsById = useMemo(() => boardsByNormalizedId(boards), [boards]);
  const allowed = useMemo(
    () => allowedForYouItems(loaded, settings.selectedSource, settings.showNsfw, boardsById),
    [loaded, settings.selectedSource, settings.showNsfw, boardsById],
  );
  const shown = useMemo(() => filterForYouItems(allowed, hiddenPosts, filters, search), [allowed, hiddenPosts, filters, search]);
  // Counters belong to the feed on screen: a feed of another source shows none.
  const counts = loaded && loaded.source === settings.selectedSource ? loaded : null;

  const allowedCount = useRef(0);
  allowedCount.current = allowed.length;
  const latest = useRef(0);

  const loadForYouFeed = useCallback(async (force: boolean) => {
    const s = useSettingsStore.getState();
    if (!s.hasHydrated) return;
    const seq = ++latest.current;
    const { showNsfw, selectedSource: source } = s;
    // Loading shows from the start: a new source's list may take a while.
    const fromNothing = allowedCount.current === 0;
    if (fromNothing) setIsLoading(true);
    else setIsRefreshing(true);
    // Loads the list when it is missing, or of another source or mode (joining
    // a request already on its way); else it returns at once.
    await useBoardStore.getState().fetchBoards(false, showNsfw, source);
    if (seq !== latest.current) return;
    const { boards: list, boardsError } = useBoardStore.getState();
    setError(null);
    try {
      // No list of this source at all: the feed could not be loaded (an older list still serves).
      if (list.length === 0 && boardsError) throw new Error(boardsError);
      const feed = await buildForYouFeed(
        list,
        s.favoriteBoards,
        useWatchlistStore.getState().threads,
        useHistoryStore.getState().entries,
        showNsfw,
        source,
        force,
        {
          // With nothing on screen yet, the first catalogs show at once and the rest join as they come;
          // cards already shown stay until the whole new list is in.
          onProgress: fromNothing
            ? (partial) => {
                if (seq !== latest.current) return;
                setLoaded({ ...partial, updatedAt: null, source, showNsfw, boards: boardsByNormalizedId(list) });
                setIsLoading(false);
                setIsRefreshing(true);
              }
            : undefined,
        },
      );
      if (seq !== latest.current) return;
      setLoaded({ ...feed, updatedAt: Date.now(), source, showNsfw, boards: boardsByNormalizedId(list) });
    } catch (e) {
      if (seq !== latest.current) return;
      // Cards of a build that failed halfway are not a feed: the error shows instead.
      if (fromNothing) setLoaded(null);
      setError(e instanceof Error ? e.message : 'Failed to load For You feed');
    } finally {
      if (seq === latest.current) {
        setIsLoading(false);
        setIsRefreshing(false);
      }
    }
  }, []);

  // A closed view takes no more answers.
  useEffect(() => () => void ++latest.current, []);

  const { hasHydrated, showNsfw, selectedSource, favoriteBoards } = settings;
  useEffect(() => {
    if (hasHydrated) void loadForYouFeed(false);
  }, [hasHydrated, boards, boardsLoaded, favoriteBoards, historyEntries, watched, showNsfw, selectedSource, loadForYouFeed]);

  useEffect(() => {
    if (!hasHydrated) return;
    const onRefresh = (e: Event) => {
      if (isMeantFor(e, 'foryou')) void loadForYouFeed(true);
    };
    const onSearch = (e: Event) => {
      if (isMeantFor(e, 'foryou')) searchRef.current?.focus();
    };
    window.addEventListener(REFRESH_EVENT, onRefresh);
    window.addEventListener(SEARCH_EVENT, onSearch);
    return () => {
      window.removeEventListener(REFRESH_EVENT, onRefresh);
      window.removeEventListener(SEARCH_EVENT, onSearch);
    };
  }, [hasHydrated, loadForYouFeed]);

  if (allowed.length === 0 && (isLoading || !hasHydrated)) return <ForYouSkeleton />;
  if (error && allowed.length === 0) {
    return (
      <EmptyState title="For You is unavailable" {...failureState(error)} tone="error" actionLabel="Retry" onAction={() => void loadForYouFeed(true)} />
    );
  }

  const searching = search.trim() !== '';
  return (
    <div className="mx-auto w-full max-w-6xl p-6" data-testid="foryou-page">
      <header className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold text-zinc-900 dark:text-zinc-100">For You</h1>
          <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">
            Personalized threads from your favorites, watchlist, and reading history.
          </p>
        </div>
        <div className="flex shrink-0 items-center gap-2">
          <span className="text-sm text-zinc-500 dark:text-zinc-400" data-testid="foryou-count">
            {isRefreshing ? 'Refreshing...' : countText(shown.length, 'thread')}
          </span>
          <button
            type="button"
            title="Refresh For You"
            aria-label="Refresh For You"
            onClick={() => void loadForYouFeed(true)}
            className="rounded-lg p-2 text-zinc-500 hover:bg-zinc-100 hover:text-zinc-800 dark:hover:bg-zinc-800 dark:hover:text-zinc-100"
          >
            <RefreshGlyph />
          </button>
        </div>
      </header>
      <div className="mt-4">
        <SearchInput value={search} onChange={setSearch} placeholder="Search For You threads" inputRef={searchRef} />
      </div>
      <div className="mt-3 flex flex-wrap gap-2">
        <span className={chipClass}>Scanned {countText(counts?.scannedBoards ?? 0, 'board')}</span>
        <span className={chipClass}>Ranked {counts?.candidates ?? 0} candidates</span>
        <span className={chipClass}>Updated {updatedText(counts?.updatedAt ?? null)}</span>
      </div>
      {shown.length === 0 ? (
        <EmptyState
          title="No threads found"
          tone="muted"
          description={searching ? 'No threads match your search query.' : 'Try adding favorite boards or enabling more content sources.'}
          actionLabel={searching ? 'Clear search' : undefined}
          onAction={searching ? () => setSearch('') : undefined}
        />
      ) : (
        <div className="mt-5 grid grid-cols-1 gap-4 lg:grid-cols-2 xl:grid-cols-3">
          {shown.map((item) => (
            <div key={`${item.boardId}/${item.thread.op.no}`} className="flex flex-col gap-1.5" data-foryou-item={`${item.boardId}/${item.thread.op.no}`}>
              <div className="flex items-center gap-2 text-xs">
                <Link to={boardPath(item.boardId)} className="font-semibold text-[var(--accent-text)] hover:underline">
                  /{item.boardId}/
                </Link>
                {item.highlight && (
                  <span className="rounded-full bg-amber-500/15 px-2 py-0.5 font-semibold text-amber-600 dark:text-amber-400">Highlighted</span>
                )}
              </div>
              <ThreadCard
                thread={item.thread}
                highlighted={item.highlight === true}
                blurNsfw={settings.blurNsfw && isNsfwBoard(item.boardId, boardsById.get(item.boardId))}
              />
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
