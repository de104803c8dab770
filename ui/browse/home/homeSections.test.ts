import { describe, expect, it } from 'vitest';
import type { Board } from '../../data/api';
import { boardTileColor, homeSections } from './homeSections';

const b = (board: string, ws = 1): Board => ({ board, title: board.toUpperCase(), ws_board: ws });
const fourchan = [b('g'), b('v'), b('b', 0), b('co'), b('sci')];
const names = (s: ReturnType<typeof homeSections>) => s.map((x) => [x.name ?? '(all)', x.boards.map((y) => y.board)]);

describe('Home sections', () => {
  it.each([
    ['g', '#14b8a6'],
    ['v', '#6366f1'],
    ['co', '#f97316'],
  ])('tile colour of %s is %s', (id, colour) => expect(boardTileColor(id)).toBe(colour));

  it('keeps the 32-bit wrap of long ids inside the palette', () => {
    expect(boardTileColor('a-very-long-board-identifier-that-overflows')).toMatch(/^#[0-9a-f]{6}$/);
  });

  it('favourites in stored order, each once, missing ids dropped, NSFW only while shown; a board shows in both sections', () => {
    const hidden = homeSections({ boards: fourchan, favoriteBoards: ['v', 'zz', 'b', 'g', 'v', 'g'], showNsfw: false, source: '4chan' });
    expect(names(hidden)[0]).toEqual(['Favorites', ['v', 'g']]);
    expect(hidden.some((s) => s.kind === 'category' && s.boards.some((x) => x.board === 'g'))).toBe(true);
    const shown = homeSections({ boards: fourchan, favoriteBoards: ['v', 'b'], showNsfw: true, source: '4chan' });
    expect(names(shown)[0]).toEqual(['Favorites', ['v', 'b']]);
  });

  it('4chan is grouped by category, groups without loaded boards left out', () => {
    const sections = homeSections({ boards: fourchan, favoriteBoards: [], showNsfw: false, source: '4chan' });
    expect(sections.every((s) => s.kind === 'category' && s.name)).toBe(true);
    expect(sections.flatMap((s) => s.boards.map((x) => x.board)).sort()).toEqual(['co', 'g', 'sci', 'v']);
  });

  it("in Safe Mode a grouped board whose record says not work-safe is left out, whatever the fixed list says", () => {
    const boards = [b('jp'), b('f', 0), b('n'), b('g')];
    const grouped = (showNsfw: boolean) => homeSections({ boards, favoriteBoards: ['f'], showNsfw, source: '4chan' }).flatMap((s) => s.boards.map((x) => x.board));
    expect(grouped(false)).toEqual(['jp', 'n', 'g']);
    expect(grouped(true)).toEqual(['f', 'jp', 'f', 'n', 'g']);
  });

  it('another source is one grid without heading, in list order, NSFW dropped unless shown, repeated ids once', () => {
    const boards = [b('λ'), b('drug', 0), b('sec'), b('λ')];
    expect(names(homeSections({ boards, favoriteBoards: [], showNsfw: false, source: 'lainchan' }))).toEqual([['(all)', ['λ', 'sec']]]);
    expect(names(homeSections({ boards, favoriteBoards: [], showNsfw: true, source: 'lainchan' }))).toEqual([['(all)', ['λ', 'drug', 'sec']]]);
  });
});
