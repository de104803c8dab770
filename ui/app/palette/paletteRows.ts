// The palette's rows for a query: a thread reference first, then the fixed
// actions, then favourite boards (empty query) or matching boards, and a row
// (no row) for a board id the list lacks: only listed boards are offered, and
// the palette says the typed one is unknown. Substring matching; the one ranking is
// that a board whose id is the query comes before everything but a thread
// reference, so typing "g" and Enter opens /g/.
import type { Board } from '../../data/api';
import { navIcons } from '../navigation/navItems';
import { boardPath, threadPath } from '../../core/routes/paths';
import { normalizePaletteQuery, parseThreadReference } from './parseThreadReference';

export interface ActionRow {
  kind: 'action';
  id: string;
  label: string;
  detail?: string;
  icon?: string;
  run: () => void;
}
export interface ThreadRow {
  kind: 'thread';
  boardId: string;
  threadNo: number;
  run: () => void;
}
export interface BoardRow {
  kind: 'board';
  id: string;
  title?: string;
  run: () => void;
}
export type PaletteItem = ActionRow | ThreadRow | BoardRow;

export const MAX_FAVOURITE_ROWS = 10;
export const MAX_BOARD_MATCHES = 12;

export function paletteRowKey(item: PaletteItem): string {
  if (item.kind === 'thread') return `thread:${item.boardId}:${item.threadNo}`;
  if (item.kind === 'board') return `board:${item.id}`;
  return `action:${item.id}`;
}

export interface PaletteActionContext {
  navigate: (path: string) => void;
  showNsfw: boolean;
  blurNsfw: boolean;
  textOnlyMode: boolean;
  setShowNsfw: (on: boolean) => void;
  setBlurNsfw: (on: boolean) => void;
  setTextOnlyMode: (on: boolean) => void;
}

export function paletteActions(c: PaletteActionContext): ActionRow[] {
  const go = (id: string, label: string, path: string, icon: string, detail?: string): ActionRow => ({
    kind: 'action',
    id,
    label,
    detail,
    icon,
    run: () => c.navigate(path),
  });
  return [
    go('home', 'Home', '/', navIcons.house, 'Boards overview'),
    go('foryou', 'For You', '/foryou', navIcons.cube, 'Personalized thread feed'),
    go('settings', 'Settings', '/settings', navIcons.cog),
    go('bookmarks', 'Bookmarks', '/bookmarks', navIcons.bookmark),
    go('history', 'History', '/history', navIcons.clock),
    go('stats', 'Stats', '/stats', navIcons.barChart),
    go('archives', 'Archives', '/archives', navIcons.archiveBox),
    go('video', 'Video Feed', '/video', navIcons.playCircle),
    {
      kind: 'action',
      id: 'toggle-nsfw',
      label: c.showNsfw ? 'Disable NSFW Content' : 'Enable NSFW Content',
      detail: c.showNsfw ? 'Safe mode on' : 'May show sensitive content',
      run: () => c.setShowNsfw(!c.showNsfw),
    },
    {
      kind: 'action',
      id: 'toggle-blur',
      label: c.blurNsfw ? 'Disable NSFW Blur' : 'Enable NSFW Blur',
      detail: 'Applies on NSFW boards',
      run: () => c.setBlurNsfw(!c.blurNsfw),
    },
    {
      kind: 'action',
      id: 'toggle-textonly',
      label: c.textOnlyMode ? 'Disable Text-Only Mode' : 'Enable Text-Only Mode',
      detail: 'Hide media thumbnails',
      run: () => c.setTextOnlyMode(!c.textOnlyMode),
    },
  ];
}

const PLAIN_BOARD_ID = /^[a-z0-9]+$/i;

export function buildPaletteRows(
  query: string,
  actions: readonly ActionRow[],
  boards: readonly Board[],
  favoriteBoards: readonly string[],
  navigate: (path: string) => void,
): PaletteItem[] {
  const q = query.trim();
  const rows: PaletteItem[] = [];
  const boardRow = (id: string, title?: string): BoardRow => ({ kind: 'board', id, title, run: () => navigate(boardPath(id)) });

  const ref = parseThreadReference(q);
  if (ref) {
    rows.push({ kind: 'thread', ...ref, run: () => navigate(threadPath(ref.boardId, ref.threadNo)) });
  }

  if (q === '') {
    rows.push(...actions);
    const favourites = new Set(favoriteBoards);
    let shown = 0;
    for (const b of boards) {
      if (shown >= MAX_FAVOURITE_ROWS) break;
      if (!favourites.has(b.board)) continue;
      rows.push(boardRow(b.board, b.title));
      shown += 1;
    }
    return rows;
  }

  const n = normalizePaletteQuery(q);
  const exact = n === '' ? undefined : boards.find((b) => b.board.toLowerCase() === n);
  if (exact) rows.push(boardRow(exact.board, exact.title));
  for (const a of actions) {
    if (`${a.label} ${a.detail ?? ''}`.toLowerCase().includes(n)) rows.push(a);
  }
  let matched = exact ? 1 : 0;
  for (const b of boards) {
    if (matched >= MAX_BOARD_MATCHES) break;
    if (b === exact) continue;
    if (b.board.toLowerCase().includes(n) || String(b.title ?? '').toLowerCase().includes(n)) {
      rows.push(boardRow(b.board, b.title));
      matched += 1;
    }
  }
  return rows;
}

/**
 * The board id the query names when the list has no board matching it (by id
 * or title), or null: the palette tells the user the source has no such board
 * rather than offering to open one that is not there.
 */
export function unknownBoardId(query: string, boards: readonly Board[]): string | null {
  const q = query.trim();
  if (parseThreadReference(q)) return null;
  const n = normalizePaletteQuery(q);
  if (n === '' || !PLAIN_BOARD_ID.test(n)) return null;
  const matches = boards.some((b) => b.board.toLowerCase().includes(n) || String(b.title ?? '').toLowerCase().includes(n));
  return matches ? null : n;
}
