import { NavLink } from 'react-router';
import type { Board } from '../../data/api';
import { BoardIcon } from '../boardIcon/BoardIcon';
import { prefetchBoardCatalog } from '../../data/thread';
import { boardPath } from '../../core/routes/paths';
import { titleWhenCut } from '../../core/controls/titleWhenCut';

export interface BoardIconSettings {
  showNsfw: boolean;
  source: string;
  blurNsfw: boolean;
}

const activeClass = 'bg-[color-mix(in_oklab,var(--accent)_10%,transparent)] font-medium text-[var(--accent-text)]';

/** One board of the expanded sidebar: icon, "/id/" and the title. */
export function BoardRow({ board, icon }: { board: Board; icon: BoardIconSettings }) {
  const showCut = titleWhenCut(`/${board.board}/ ${board.title ?? ''}`.trim());
  return (
    <NavLink
      to={boardPath(board.board)}
      onMouseEnter={(e) => {
        showCut(e);
        prefetchBoardCatalog(board.board);
      }}
      onFocus={() => prefetchBoardCatalog(board.board)}
      className={({ isActive }) =>
        'flex items-center gap-2 rounded-lg px-2.5 py-1 transition-colors ' +
        (isActive ? activeClass : 'text-zinc-600 hover:bg-zinc-100 dark:text-zinc-400 dark:hover:bg-zinc-900')
      }
    >
      <BoardIcon boardId={board.board} board={board} {...icon} />
      <span className="min-w-0 flex-1 leading-tight">
        <span className="block truncate text-xs font-medium">/{board.board}/</span>
        <span className="block truncate text-[10px] text-zinc-500">{board.title}</span>
      </span>
    </NavLink>
  );
}

/** One favourite of the collapsed rail: a 40 px tile with the icon. */
export function BoardTile({ board, icon }: { board: Board; icon: BoardIconSettings }) {
  return (
    <NavLink
      to={boardPath(board.board)}
      onMouseEnter={() => prefetchBoardCatalog(board.board)}
      onFocus={() => prefetchBoardCatalog(board.board)}
      title={`/${board.board}/ ${board.title ?? ''}`}
      aria-label={`/${board.board}/`}
      className={({ isActive }) =>
        'flex h-10 w-10 shrink-0 items-center justify-center rounded-xl transition-colors ' +
        (isActive
          ? 'bg-[color-mix(in_oklab,var(--accent)_10%,transparent)] outline outline-1 outline-[color-mix(in_oklab,var(--accent)_20%,transparent)]'
          : 'hover:bg-zinc-100 dark:hover:bg-zinc-900')
      }
    >
      <BoardIcon boardId={board.board} board={board} {...icon} />
    </NavLink>
  );
}
