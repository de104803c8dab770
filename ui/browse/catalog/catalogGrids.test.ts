import { describe, expect, it } from 'vitest';
import { galleryCardHeight, galleryColumns, rowsFirst } from './catalogGrids';
import { drawnPrefixLength } from './useDrawnPrefix';

describe('gallery columns', () => {
  it.each([
    ['equal cards split evenly, in order', [1, 1, 1, 1, 1, 1], 3, [[0, 1], [2, 3], [4, 5]]],
    ['a tall first card stands alone in its column', [4, 1, 1, 1, 1], 2, [[0], [1, 2, 3, 4]]],
    ['fewer cards than columns leave the last columns empty', [1, 1], 4, [[0], [1], [], []]],
    ['one column takes everything', [1, 2, 3], 1, [[0, 1, 2]]],
    ['no cards', [], 3, [[], [], []]],
  ])('%s', (_name, heights, columns, expected) => {
    const items = heights.map((_, i) => i);
    expect(galleryColumns(items, columns, (i) => heights[i])).toEqual(expected);
  });

  it('keeps the order: reading the columns one after another gives the cards as listed', () => {
    const heights = Array.from({ length: 150 }, (_, i) => 0.5 + ((i * 37) % 11) / 10);
    const items = heights.map((_, i) => i);
    const columns = galleryColumns(items, 6, (i) => heights[i]);
    expect(columns.flat()).toEqual(items);
    const sums = columns.map((c) => c.reduce((s, i) => s + heights[i], 0));
    expect(Math.max(...sums) - Math.min(...sums)).toBeLessThan(2 * Math.max(...heights));
  });

  it('a card is as tall as its thumbnail is shaped, 4:3 without a size', () => {
    expect(galleryCardHeight(200, 100)).toBeCloseTo(0.54);
    expect(galleryCardHeight(0, 100)).toBeCloseTo(0.79);
    expect(galleryCardHeight(undefined, undefined)).toBeCloseTo(0.79);
  });

  it('draws the top of every column first', () => {
    expect(rowsFirst([[0, 1, 2], [3], [4, 5]])).toEqual([0, 3, 4, 1, 5, 2]);
  });
});

describe('drawn prefix of a new list', () => {
  const id = (n: number) => n;
  it.each([
    ['nothing drawn before: the budget', [1, 2, 3, 4, 5], [], 3, 3],
    ['a narrower list of drawn items: all of it', [2, 4], [1, 2, 3, 4], 0, 2],
    ['drawn items are free, new ones use the budget', [1, 9, 2, 8, 3, 7], [1, 2, 3], 2, 5],
    ['the first new item over the budget ends the prefix', [9, 1, 2, 3], [1, 2, 3], 0, 0],
    ['a budget larger than the list', [1, 2], [], 10, 2],
  ])('%s', (_name, items, before, budget, expected) => {
    expect(drawnPrefixLength(items, id, new Set(before), budget)).toBe(expected);
  });
});
