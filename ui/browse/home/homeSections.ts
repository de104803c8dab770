// What Home lists: favourites, then 4chan's groups or the source's whole list.
import { boardCategories, DEFAULT_SOURCE_ID } from '../../data/api';
import type { Board } from '../../data/api';
import { isNsfwBoard, visibleCategories } from '../../data/filters';

export interface HomeSection {
  /** Absent for the one grid of a source without groups. */
  name?: string;
  kind: 'favorites' | 'category' | 'all';
  boards: Board[];
}

const tilePalette = ['#3b82f6', '#22c55e', '#f97316', '#a855f7', '#ec4899', '#14b8a6', '#6366f1'] as const;

/** A board's letter-tile colour, from a 31-multiplier hash of the id's code units. */
export function boardTileColor(boardId: string): string {
  let h = 0;
  for (let i = 0; i < boardId.length; i++) h = (Math.imul(h, 31) + boardId.charCodeAt(i)) | 0;
  return tilePalette[Math.abs(h) % tilePalette.length];
}

/** Board id to record; the first record of a repeated id wins. */
export function boardIndex(boards: readonly Board[]): Map<string, Board> {
  const map = new Map<string, Board>();
  for (const b of boards) if (!map.has(b.board)) map.set(b.board, b);
  return map;
}

export function homeSections(opts: {
  boards: readonly Board[];
  favoriteBoards: readonly string[];
  showNsfw: boolean;
  source: string;
}): HomeSection[] {
  const index = boardIndex(opts.boards);
  const sections: HomeSection[] = [];
  // An imported list may repeat an id: each favourite shows once.
  const favourites: Board[] = [];
  for (const id of new Set(opts.favoriteBoards)) {
    const board = index.get(id);
    if (board && (opts.showNsfw || !isNsfwBoard(id, board))) favourites.push(board);
  }
  if (favourites.length > 0) sections.push({ name: 'Favorites', kind: 'favorites', boards: favourites });
  if (opts.source === DEFAULT_SOURCE_ID) {
    for (const group of visibleCategories(boardCategories, opts.showNsfw, (id) => index.get(id))) {
      const boards = group.boards.map((id) => index.get(id)).filter((b): b is Board => !!b);
      if (boards.length > 0) sections.push({ name: group.name, kind: 'category', boards });
    }
  } else {
    const boards = [...index.values()].filter((b) => opts.showNsfw || !isNsfwBoard(b.board, b));
    if (boards.length > 0) sections.push({ kind: 'all', boards });
  }
  return sections;
}
