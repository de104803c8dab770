// Whether a board counts as NSFW: its own rating when the record has one,
// else the fixed list of NSFW boards.
import { nsfwBoards, type BoardCategory } from '../api';
import type { Board } from '../api';

/** "/B/ " -> "b": slashes removed, trimmed, lower-cased. */
export function normalizeBoardId(boardId: string): string {
  return boardId.replace(/\//g, '').trim().toLowerCase();
}

const nsfwWords = new Set(['1', 'true', 'yes', 'y', 'on', 'nsfw', 'adult']);
const sfwWords = new Set(['0', 'false', 'no', 'n', 'off', 'sfw', 'worksafe']);

/** A rating flag read as NSFW (true), work-safe (false) or undecided (undefined). */
export function parseNsfwFlag(value: unknown): boolean | undefined {
  if (typeof value === 'boolean') return value;
  if (typeof value === 'number') return value === 1 ? true : value === 0 ? false : undefined;
  if (typeof value === 'string') {
    const word = value.trim().toLowerCase();
    if (nsfwWords.has(word)) return true;
    if (sfwWords.has(word)) return false;
  }
  return undefined;
}

type BoardRating = Pick<Board, 'ws_board' | 'is_nsfw' | 'nsfw' | 'category'>;

export function isNsfwBoard(boardId: string | null | undefined, board?: BoardRating | null): boolean {
  if (!boardId) return false;
  if (board) {
    if (board.ws_board === 0 || board.ws_board === '0') return true;
    if (board.ws_board === 1 || board.ws_board === '1') return false;
    const flag = parseNsfwFlag(board.is_nsfw) ?? parseNsfwFlag(board.nsfw);
    if (flag !== undefined) return flag;
    const category = typeof board.category === 'string' ? board.category.trim().toLowerCase() : '';
    if (category === 'adult' || category === 'nsfw') return true;
    if (category === 'safe' || category === 'sfw' || category === 'worksafe') return false;
  }
  return nsfwBoards.has(normalizeBoardId(boardId));
}

/** The normalised board id to its record, for isNsfwBoard; entries without an id are left out. */
export function boardsByNormalizedId(boards: readonly Board[]): Map<string, Board> {
  const map = new Map<string, Board>();
  for (const b of boards) if (b && typeof b.board === 'string') map.set(normalizeBoardId(b.board), b);
  return map;
}

/** A board's record by its id, where the loaded list has one. */
export type BoardRecordOf = (boardId: string) => BoardRating | null | undefined;

/** The ids in order, NSFW ones dropped unless shown; a board with a known record is judged by it. */
export function visibleBoardIds(boardIds: readonly string[], showNsfw: boolean, recordOf?: BoardRecordOf): string[] {
  return showNsfw ? [...boardIds] : boardIds.filter((id) => !isNsfwBoard(id, recordOf?.(id)));
}

/** The groups with hidden boards removed; groups left empty are dropped. */
export function visibleCategories(categories: readonly BoardCategory[], showNsfw: boolean, recordOf?: BoardRecordOf): BoardCategory[] {
  return categories
    .map((c) => ({ name: c.name, boards: visibleBoardIds(c.boards, showNsfw, recordOf) }))
    .filter((c) => c.boards.length > 0);
}
