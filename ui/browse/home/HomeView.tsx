import { useEffect, useMemo } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useBoardStore } from '../../data/thread';
import { useHistoryStore } from '../../data/library';
import { isNsfwBoard } from '../../data/filters';
import { EmptyState } from '../../core/controls/EmptyState';
import { BusyButton } from '../../core/controls/BusyButton';
import { failureState } from '../../core/errors/plainFailure';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { REFRESH_EVENT } from '../../core/viewEvents';
import { BoardCard } from './BoardCard';
import { ContinueReadingCard } from './ContinueReadingCard';
import { homeGridClass } from './homeGrid';
import { HomeSkeleton } from './HomeSkeleton';
import { boardIndex, homeSections } from './homeSections';

/** The board list of the selected source as picture cards, with the thread read last. */
export function HomeView() {
  const { boards, boardsLoaded, boardsError, boardsLoading, fetchBoards } = useBoardStore(
    useShallow((s) => ({
      boards: s.boards,
      boardsLoaded: s.boardsLoaded,
      boardsError: s.boardsError,
      boardsLoading: s.boardsLoading,
      fetchBoards: s.fetchBoards,
    })),
  );
  const settings = useSettingsStore(
    useShallow((s) => ({
      hasHydrated: s.hasHydrated,
      showNsfw: s.showNsfw,
      source: s.selectedSource,
      textOnlyMode: s.textOnlyMode,
      autoplayGifs: s.autoplayGifs,
      favoriteBoards: s.favoriteBoards,
      toggleFavoriteBoard: s.toggleFavoriteBoard,
    })),
  );
  const lastRead = useHistoryStore((s) => s.entries[0]);
  const { hasHydrated, showNsfw, source, favoriteBoards } = settings;

  useEffect(() => {
    if (hasHydrated) void fetchBoards(false, showNsfw, source);
  }, [hasHydrated, showNsfw, source, fetchBoards]);

  useEffect(() => {
    if (!hasHydrated) return;
    const onRefresh = () => void fetchBoards(true, showNsfw, source);
    window.addEventListener(REFRESH_EVENT, onRefresh);
    return () => window.removeEventListener(REFRESH_EVENT, onRefresh);
  }, [hasHydrated, showNsfw, source, fetchBoards]);

  const sections = useMemo(() => homeSections({ boards, favoriteBoards, showNsfw, source }), [boards, favoriteBoards, showNsfw, source]);
  const favourites = useMemo(() => new Set(favoriteBoards), [favoriteBoards]);
  const retry = () => void fetchBoards(true, showNsfw, source);

  return (
    <div data-testid="home-view" className="mx-auto w-full max-w-[1800px] p-4 md:p-6">
      {!boardsLoaded ? (
        <HomeSkeleton />
      ) : (
        <div className="flex flex-col gap-6">
          <h1 className="text-2xl font-bold text-zinc-900 dark:text-zinc-50">Boards</h1>
          {lastRead && <ContinueReadingCard entry={lastRead} blurNsfw={isNsfwBoard(lastRead.boardId, boardIndex(boards).get(lastRead.boardId))} />}
          {boardsError &&
            (boards.length === 0 ? (
              <EmptyState
                tone="error"
                title="Could not load the boards"
                {...failureState(boardsError)}
                actionLabel="Retry"
                onAction={retry}
                busy={boardsLoading}
              />
            ) : (
              <div role="alert" className="flex items-center gap-3 rounded-xl border border-red-500/30 bg-red-500/5 px-4 py-2 text-sm text-red-600 dark:text-red-400">
                <span className="min-w-0 flex-1">Could not reload the boards: {boardsError}</span>
                <BusyButton busy={boardsLoading} busyLabel="Retrying…" onClick={retry} className="shrink-0 rounded-lg px-3 py-1 text-xs">
                  Retry
                </BusyButton>
              </div>
            ))}
          {sections.map((section) => (
            <section key={section.kind + (section.name ?? '')} aria-label={section.name ?? 'Boards'} className="flex flex-col gap-3">
              {section.name && (
                <h2
                  className={
                    'text-xs font-semibold tracking-wider uppercase ' + (section.kind === 'favorites' ? 'text-[var(--accent-text)]' : 'text-zinc-500')
                  }
                >
                  {section.name}
                </h2>
              )}
              <div className={homeGridClass}>
                {section.boards.map((board) => (
                  <BoardCard
                    key={board.board}
                    board={board}
                    showNsfw={showNsfw}
                    textOnlyMode={settings.textOnlyMode}
                    autoplayGifs={settings.autoplayGifs}
                    source={source}
                    isFav={section.kind === 'favorites' || favourites.has(board.board)}
                    onToggleFav={() => settings.toggleFavoriteBoard(board.board)}
                  />
                ))}
              </div>
            </section>
          ))}
        </div>
      )}
    </div>
  );
}
