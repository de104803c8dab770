// What the sidebar lists, derived from the loaded board list and the settings.
import { boardCategories, DEFAULT_SOURCE_ID, imageboardSources, type ImageboardSource } from '../../data/api';
import type { Board } from '../../data/api';
import { isNsfwBoard, visibleCategories } from '../../data/filters';

export interface SidebarCategory {
  name: string;
  boards: Board[];
}

/** Board id to record; a later duplicate id replaces an earlier one. */
export function boardMapOf(boards: readonly Board[]): Map<string, Board> {
  const map = new Map<string, Board>();
  for (const b of boards) map.set(b.board, b);
  return map;
}

/** The default source alone while NSFW content is hidden, all six otherwise. */
export function offeredSources(showNsfw: boolean): readonly ImageboardSource[] {
  return showNsfw ? imageboardSources : imageboardSources.filter((s) => s.isDefault);
}

/** The filter text's query: lower-cased, neither trimmed nor otherwise normalised. */
export function boardQuery(filterText: string): string {
  return filterText.toLowerCase();
}

/** The id is compared as it is, the title lower-cased. */
export function boardPassesFilter(board: Board, query: string): boolean {
  if (!query) return true;
  return board.board.includes(query) || String(board.title ?? '').toLowerCase().includes(query);
}

/** The favourites in stored order that the loaded list has; NSFW ones dropped while hidden. */
export function favouriteRows(favoriteIds: readonly string[], map: Map<string, Board>, showNsfw: boolean): Board[] {
  const rows: Board[] = [];
  for (const id of favoriteIds) {
    const board = map.get(id);
    if (!board) continue;
    if (!showNsfw && isNsfwBoard(id, board)) continue;
    rows.push(board);
  }
  return rows;
}

/** 4chan's groups with the loaded boards that pass the filter; groups left empty are not drawn. */
export function categoryRows(
  source: string,
  showNsfw: boolean,
  map: Map<string, Board>,
  query: string,
): SidebarCategory[] {
  if (source !== DEFAULT_SOURCE_ID) return [];
  const out: SidebarCategory[] = [];
  for (const category of visibleCategories(boardCategories, showNsfw, (id) => map.get(id))) {
    const boards: Board[] = [];
    for (const id of category.boards) {
      const board = map.get(id);
      if (board && boardPassesFilter(board, query)) boards.push(board);
    }
    if (boards.length > 0) out.push({ name: category.name, boards });
  }
  return out;
}

/** Any other source: its whole list, in list order, filtered by the text only. */
export function flatRows(source: string, boards: readonly Board[], query: string): Board[] {
  if (source === DEFAULT_SOURCE_ID) return [];
  return boards.filter((b) => boardPassesFilter(b, query));
}

/** The badge of a source button: its short name, else the first two letters of its name. */
export function sourceBadge(source: Pick<ImageboardSource, 'shortName' | 'name'>): string {
  return source.shortName || source.name.slice(0, 2).toUpperCase();
}

/** One entry of the board area, in reading order: a section's heading, or a board row. */
export type BoardAreaItem =
  | { kind: 'heading'; key: string; section: number; label: string }
  | { kind: 'category'; key: string; section: number; name: string; open: boolean }
  | { kind: 'row'; key: string; section: number; board: Board; position: number };

/** A labelled part of the board area: its items run from `first` to `last`; `rows` of them are boards. */
export interface BoardAreaSection {
  label: string;
  first: number;
  last: number;
  rows: number;
}

export interface BoardArea {
  items: BoardAreaItem[];
  sections: BoardAreaSection[];
  /** The board rows of every section. */
  rows: number;
}

/**
 * The board area as one run of entries: Favorites (while the filter is empty),
 * another source's list (headed "Boards" below favourites), then 4chan's
 * groups, a collapsed one by its heading alone.
 */
export function boardAreaOf(
  favourites: readonly Board[],
  flat: readonly Board[],
  categories: readonly SidebarCategory[],
  query: string,
  collapsed: ReadonlySet<string>,
): BoardArea {
  const items: BoardAreaItem[] = [];
  const sections: BoardAreaSection[] = [];
  const add = (label: string, heading: BoardAreaItem | null, boards: readonly Board[], prefix: string) => {
    const section = sections.length;
    const first = items.length;
    if (heading) items.push(heading);
    boards.forEach((board, i) => items.push({ kind: 'row', key: `${prefix}/${board.board}`, section, board, position: i + 1 }));
    sections.push({ label, first, last: items.length - 1, rows: boards.length });
  };
  const showFavourites = favourites.length > 0 && query === '';
  if (showFavourites) add('Favorites', { kind: 'heading', key: 'h:Favorites', section: 0, label: 'Favorites' }, favourites, 'f');
  if (flat.length > 0) {
    const heading: BoardAreaItem | null = showFavourites ? { kind: 'heading', key: 'h:Boards', section: sections.length, label: 'Boards' } : null;
    add('Boards', heading, flat, 'b');
  }
  for (const category of categories) {
    const open = !collapsed.has(category.name);
    const heading: BoardAreaItem = { kind: 'category', key: `c:${category.name}`, section: sections.length, name: category.name, open };
    add(category.name, heading, open ? category.boards : [], `c:${category.name}`);
  }
  return { items, sections, rows: sections.reduce((n, s) => n + s.rows, 0) };
}
