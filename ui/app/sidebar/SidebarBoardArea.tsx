import { useMemo } from 'react';
import { useLocation } from 'react-router';
import { BusyButton } from '../../core/controls/BusyButton';
import { useBoardStore } from '../../data/thread';
import { retryFailedBoards } from './sidebarActions';
import { boardAreaOf, boardQuery, categoryRows, favouriteRows, flatRows } from './sidebarBoards';
import type { BoardIconSettings } from './BoardRow';
import { BoardList } from './BoardList';
import type { SidebarData } from './useSidebarData';
import { plainFailure } from '../../core/errors/plainFailure';

/** The expanded sidebar's boards: favourites, then 4chan's groups or the source's whole list. */
interface SidebarBoardAreaProps {
  data: SidebarData;
  filterText: string;
  icon: BoardIconSettings;
  collapsedCategories: ReadonlySet<string>;
  toggleCategory: (name: string) => void;
}

export function SidebarBoardArea({ data, filterText, icon, collapsedCategories, toggleCategory }: SidebarBoardAreaProps) {
  const query = boardQuery(filterText);
  const { boards, boardMap, favoriteBoards, showNsfw, selectedSource } = data;
  const boardsError = useBoardStore((s) => s.boardsError);
  const boardsLoading = useBoardStore((s) => s.boardsLoading);
  // Home shows the list's failure in full: the sidebar does not say it a second time there.
  const onHome = useLocation().pathname === '/';

  const favourites = useMemo(() => favouriteRows(favoriteBoards, boardMap, showNsfw), [favoriteBoards, boardMap, showNsfw]);
  const categories = useMemo(() => categoryRows(selectedSource, showNsfw, boardMap, query), [selectedSource, showNsfw, boardMap, query]);
  // A favourite shown above is not listed a second time in the flat list below it.
  const flat = useMemo(() => {
    const rows = flatRows(selectedSource, boards, query);
    if (query !== '' || favourites.length === 0) return rows;
    const above = new Set(favourites.map((b) => b.board));
    return rows.filter((b) => !above.has(b.board));
  }, [selectedSource, boards, query, favourites]);
  const area = useMemo(
    () => boardAreaOf(favourites, flat, categories, query, collapsedCategories),
    [favourites, flat, categories, query, collapsedCategories],
  );

  const plain = plainFailure(boardsError ?? '');
  return (
    <BoardList area={area} icon={icon} toggleCategory={toggleCategory}>
      {boardsError && !onHome && (
        <div role="alert" data-testid="sidebar-boards-error" className="mx-1 mt-2 rounded-lg border border-red-500/30 bg-red-500/5 p-2 text-[11px] text-red-600 dark:text-red-400">
          <div className="font-medium">Could not load the boards</div>
          <div className="mt-0.5 break-words">{plain.summary}</div>
          {plain.cause && <div className="mt-0.5 break-words text-zinc-500">{plain.cause}</div>}
          <BusyButton busy={boardsLoading} busyLabel="Retrying…" onClick={retryFailedBoards} className="mt-1.5 rounded-md px-2 py-0.5">
            Retry
          </BusyButton>
        </div>
      )}
    </BoardList>
  );
}
