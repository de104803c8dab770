import { useMemo } from 'react';
import { useLocation } from 'react-router';
import { BusyButton } from '../../core/controls/BusyButton';
import { useBoardStore } from '../../data/thread';
import { OutlineIcon } from '../../core/controls/OutlineIcon';
import { BoardRow, type BoardIconSettings } from './BoardRow';
import { retryFailedBoards } from './sidebarActions';
import { boardQuery, categoryRows, favouriteRows, flatRows } from './sidebarBoards';
import { sidebarIcons } from './sidebarIcons';
import type { SidebarData } from './useSidebarData';
import { plainFailure } from '../../core/errors/plainFailure';

const headingClass = 'px-2.5 pt-3 pb-1 text-[10px] tracking-wide text-zinc-500 uppercase';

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

  const plain = plainFailure(boardsError ?? '');
  return (
    <div data-testid="sidebar-boards" className="pane-scrollbar min-h-[10rem] flex-1 overflow-y-auto px-2 pb-2">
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
      {favourites.length > 0 && query === '' && (
        <section aria-label="Favorites">
          <div className={headingClass}>Favorites</div>
          {favourites.map((b) => (
            <BoardRow key={b.board} board={b} icon={icon} />
          ))}
        </section>
      )}
      {flat.length > 0 && (
        <section aria-label="Boards">
          {favourites.length > 0 && query === '' && <div className={headingClass}>Boards</div>}
          {flat.map((b) => (
            <BoardRow key={b.board} board={b} icon={icon} />
          ))}
        </section>
      )}
      {categories.map((category) => {
        const open = !collapsedCategories.has(category.name);
        return (
          <section key={category.name} aria-label={category.name}>
            <button
              type="button"
              aria-expanded={open}
              onClick={() => toggleCategory(category.name)}
              className={headingClass + ' flex w-full items-center justify-between hover:text-zinc-700 dark:hover:text-zinc-300'}
            >
              <span className="truncate">{category.name}</span>
              <OutlineIcon d={open ? sidebarIcons.chevronDown : sidebarIcons.chevronRight} className="h-3 w-3 shrink-0" strokeWidth={2} />
            </button>
            {open && category.boards.map((b) => <BoardRow key={b.board} board={b} icon={icon} />)}
          </section>
        );
      })}
    </div>
  );
}
