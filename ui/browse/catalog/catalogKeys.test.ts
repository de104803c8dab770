import { describe, expect, it } from 'vitest';
import { cardAfterMove, cardMoveOf, type CardBox, type CardMove } from './catalogKeys';

const box = (left: number, top: number, width = 100, height = 100): CardBox => ({ left, top, right: left + width, bottom: top + height });

// A grid of three columns, seven cards: the last row holds one.
//   0 1 2
//   3 4 5
//   6
const grid = Array.from({ length: 7 }, (_, i) => box((i % 3) * 110, Math.floor(i / 3) * 110));

// Gallery columns of uneven heights, the cards in the catalog's order:
//   col 0: 0 (h 150), 3 (h 80)
//   col 1: 1 (h 60),  2 (h 60), 4 (h 60)
const gallery = [box(0, 0, 100, 150), box(110, 0, 100, 60), box(110, 70, 100, 60), box(0, 160, 100, 80), box(110, 140, 100, 60)];

// One column of rows.
const column = Array.from({ length: 3 }, (_, i) => box(0, i * 40, 600, 36));

describe('moving between cards', () => {
  const cases: [string, readonly CardBox[], number, CardMove, number | null][] = [
    ['j: the next card in order', grid, 2, 'next', 3],
    ['j on the last card stays', grid, 6, 'next', null],
    ['k: the previous card', grid, 3, 'prev', 2],
    ['k on the first card stays', grid, 0, 'prev', null],
    ['right: the card beside', grid, 0, 'right', 1],
    ['right at the end of a row stays', grid, 2, 'right', null],
    ['left: the card beside', grid, 5, 'left', 4],
    ['down: the same column', grid, 1, 'down', 4],
    ['down from a column the last row lacks: the nearest card below', grid, 5, 'down', 6],
    ['down on the last row stays', grid, 6, 'down', null],
    ['up: the same column', grid, 4, 'up', 1],
    ['up on the first row stays', grid, 1, 'up', null],
    ['gallery down: the next card of the column, not the next in order', gallery, 1, 'down', 2],
    ['gallery down from a tall card', gallery, 0, 'down', 3],
    ['gallery right: the card beside on the same line', gallery, 3, 'right', 4],
    ['gallery up: the card above in the column', gallery, 4, 'up', 2],
    ['one column: down', column, 0, 'down', 1],
    ['one column: right has nothing', column, 1, 'right', null],
    ['from no card', grid, -1, 'next', null],
  ];
  it.each(cases)('%s', (_name, boxes, from, move, to) => {
    expect(cardAfterMove(boxes, from, move)).toBe(to);
  });

  const keys: [string, Partial<KeyboardEvent>, CardMove | null][] = [
    ['j', { key: 'j' }, 'next'],
    ['K with Caps Lock', { key: 'K' }, 'prev'],
    ['an arrow', { key: 'ArrowDown' }, 'down'],
    ['Shift+J', { key: 'J', shiftKey: true }, null],
    ['Ctrl+j', { key: 'j', ctrlKey: true }, null],
    ['another key', { key: 'u' }, null],
  ];
  it.each(keys)('the key %s', (_name, event, move) => {
    expect(cardMoveOf({ ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, key: '', ...event })).toBe(move);
  });
});
