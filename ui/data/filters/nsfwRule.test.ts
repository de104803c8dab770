import { describe, expect, it } from 'vitest';
import { boardCategories, nsfwBoards } from '../api';
import { isNsfwBoard, normalizeBoardId, parseNsfwFlag, visibleBoardIds, visibleCategories } from './nsfwRule';
import type { Board } from '../api';

describe('parseNsfwFlag', () => {
  const cases: [unknown, boolean | undefined][] = [
    [undefined, undefined], [null, undefined], [true, true], [false, false],
    [1, true], [0, false], [2, undefined],
    [' Yes ', true], ['ADULT', true], ['on', true], ['Worksafe', false], ['n', false], ['', undefined], ['maybe', undefined],
    [{}, undefined],
  ];
  it.each(cases)('%j -> %s', (value, expected) => {
    expect(parseNsfwFlag(value)).toBe(expected);
  });
});

describe('isNsfwBoard', () => {
  const rec = (fields: Partial<Board>) => ({ board: 'x', title: 'x', ...fields }) as Board;
  const cases: [string, string, Board | undefined, boolean][] = [
    ['ws_board 1 wins over the list', 'b', rec({ ws_board: 1 }), false],
    ['ws_board "0" as text', 'g', rec({ ws_board: '0' }), true],
    ['ws_board "1" as text', 'pol', rec({ ws_board: '1' }), false],
    ['is_nsfw "Yes"', 'g', rec({ is_nsfw: 'Yes' }), true],
    ['is_nsfw false wins over nsfw true', 'b', rec({ is_nsfw: false, nsfw: true }), false],
    ['undecided is_nsfw falls to nsfw', 'b', rec({ is_nsfw: 'maybe', nsfw: 0 }), false],
    ['category " Adult "', 'g', rec({ category: ' Adult ' }), true],
    ['category sfw', 'b', rec({ category: 'sfw' }), false],
    ['unknown category falls to the list', 'b', rec({ category: 'misc' }), true],
    ['/POL/ without a record', '/POL/', undefined, true],
    ['a work-safe board without a record', 'g', undefined, false],
    ['an empty id', '', rec({ ws_board: 0 }), false],
  ];
  it.each(cases)('%s', (_name, id, board, expected) => {
    expect(isNsfwBoard(id, board)).toBe(expected);
  });

  it('normalises board ids', () => {
    expect(normalizeBoardId('/B/ ')).toBe('b');
    expect(normalizeBoardId('a/b')).toBe('ab');
  });
});

describe('visible boards and groups', () => {
  it('hides the NSFW groups and keeps the others whole', () => {
    const hidden = visibleCategories(boardCategories, false);
    expect(hidden).toHaveLength(15);
    expect(hidden).toEqual(boardCategories.slice(0, 15));
    expect(visibleCategories(boardCategories, true)).toHaveLength(17);
  });

  it('the NSFW list is exactly the last two groups', () => {
    expect([...nsfwBoards].sort()).toEqual([...boardCategories[15].boards, ...boardCategories[16].boards].sort());
  });

  it('filters ids in order unless NSFW is shown', () => {
    expect(visibleBoardIds(['g', 'b', 'v', 'gif'], false)).toEqual(['g', 'v']);
    expect(visibleBoardIds(['g', 'b'], true)).toEqual(['g', 'b']);
  });

  it("judges by a board's record where it is known, by the fixed list where not", () => {
    const records = new Map([
      ['f', { board: 'f', ws_board: 0 }],
      ['b', { board: 'b', ws_board: 1 }],
    ]);
    expect(visibleBoardIds(['g', 'f', 'b', 'gif'], false, (id) => records.get(id))).toEqual(['g', 'b']);
    expect(visibleCategories([{ name: 'Otaku Culture', boards: ['jp', 'f'] }, { name: 'Only f', boards: ['f'] }], false, (id) => records.get(id))).toEqual([
      { name: 'Otaku Culture', boards: ['jp'] },
    ]);
  });
});
