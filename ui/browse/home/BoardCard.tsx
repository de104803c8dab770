import { Link } from 'react-router';
import type { Board } from '../../data/api';
import { isNsfwBoard } from '../../data/filters';
import { prefetchBoardCatalog } from '../../data/thread';
import { useInView } from '../../core/hooks/useInView';
import { boardPath } from '../../core/routes/paths';
import { BoardPreview } from './BoardPreview';
import { titleWhenCut } from '../../core/controls/titleWhenCut';

export interface BoardCardProps {
  board: Board;
  showNsfw: boolean;
  textOnlyMode: boolean;
  autoplayGifs: boolean;
  source: string;
  isFav: boolean;
  onToggleFav: () => void;
}

const STAR = 'M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8-5.2-2.7-5.2 2.7 1-5.8-4.3-4.1 5.9-.9z';

/** One board on Home: its preview, "/id/", the title and the favourite star. */
export function BoardCard({ board, showNsfw, textOnlyMode, autoplayGifs, source, isFav, onToggleFav }: BoardCardProps) {
  const { ref, isVisible } = useInView({ rootMargin: '280px' });
  const id = board.board;
  return (
    <Link
      ref={ref}
      to={boardPath(id)}
      data-testid="board-card"
      data-board={id}
      onMouseEnter={() => prefetchBoardCatalog(id)}
      onFocus={() => prefetchBoardCatalog(id)}
      className="board-card group flex flex-col overflow-hidden rounded-xl border border-zinc-200 bg-white transition-[box-shadow,border-color] hover:border-[var(--accent)] hover:shadow-lg dark:border-zinc-800 dark:bg-zinc-900"
    >
      <BoardPreview board={board} showNsfw={showNsfw} textOnlyMode={textOnlyMode} autoplayGifs={autoplayGifs} source={source} shouldLoad={isVisible} />
      <div className="flex items-center gap-1.5 px-2.5 py-2" data-testid="board-card-name" onMouseEnter={titleWhenCut(`/${id}/ ${board.title ?? ''}`.trim())}>
        <span className="shrink-0 font-mono text-sm font-bold text-[var(--accent-text)]">/{id}/</span>
        {isNsfwBoard(id, board) && <span className="shrink-0 rounded bg-red-500/15 px-1 text-[9px] font-bold text-red-500">NSFW</span>}
        <span className="min-w-0 flex-1 truncate text-xs text-zinc-500">{board.title}</span>
        <button
          type="button"
          aria-label={isFav ? `Remove /${id}/ from favorites` : `Add /${id}/ to favorites`}
          aria-pressed={isFav}
          onClick={(e) => {
            e.preventDefault();
            e.stopPropagation();
            onToggleFav();
          }}
          className="shrink-0 rounded p-0.5 text-zinc-400 hover:text-[var(--accent-text)]"
        >
          <svg viewBox="0 0 24 24" aria-hidden="true" className={'h-4 w-4' + (isFav ? ' text-[var(--accent-text)]' : '')} fill={isFav ? 'currentColor' : 'none'} stroke="currentColor" strokeWidth={2}>
            <path d={STAR} />
          </svg>
        </button>
      </div>
    </Link>
  );
}
