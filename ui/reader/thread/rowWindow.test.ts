import { describe, expect, it } from 'vitest';
import { mountedRows, nextMountedRows, spanIndices, type RowSpan } from './rowWindow';

const LIMITS = { near: 2, ahead: 8, kept: 16 };
const span = (start: number, end: number): RowSpan => ({ start, end });

describe('rows mounted in a frame', () => {
  it.each([
    ['nothing mounted yet: the view and two rows beyond each end', null, span(10, 14), 100, span(8, 16)],
    ['at the top of the list', null, span(0, 3), 100, span(0, 5)],
    ['at the end of the list', null, span(96, 99), 100, span(94, 99)],
    ['the rows mounted ahead are kept', span(2, 22), span(10, 14), 100, span(2, 22)],
    ['a step down keeps the rows behind and adds only what the view needs', span(2, 22), span(20, 24), 100, span(4, 26)],
    ['rows further than sixteen behind are dropped', span(0, 40), span(30, 34), 100, span(14, 40)],
    ['after a jump the rows at the old place are let go', span(0, 20), span(60, 64), 100, span(58, 66)],
    ['mounted rows right next to the needed ones join them', span(0, 7), span(10, 14), 100, span(0, 16)],
    ['a list that shrank under the mounted rows', span(20, 40), span(5, 9), 12, span(3, 11)],
    ['an empty list', span(0, 10), span(0, 0), 0, null],
  ])('%s', (_name, held, view, count, expected) => {
    expect(mountedRows(held, view, count, LIMITS)).toEqual(expected);
  });
});

describe('rows mounted between frames', () => {
  it.each([
    ['one more row ahead in the direction of the scroll', span(8, 16), span(10, 14), 100, true, span(8, 17)],
    ['scrolling up, one more row above first', span(8, 16), span(10, 14), 100, false, span(7, 16)],
    ['the end full, the other side grows', span(8, 22), span(10, 14), 100, true, span(7, 22)],
    ['no row to add: the rows beyond eight are dropped at once', span(0, 30), span(10, 14), 100, true, span(2, 22)],
    ['at the end of the list only the top grows', span(90, 99), span(95, 99), 100, true, span(89, 99)],
    ['all rows ahead mounted: nothing to do', span(2, 22), span(10, 14), 100, true, null],
    ['a short list wholly mounted: nothing to do', span(0, 5), span(0, 5), 6, true, null],
  ])('%s', (_name, held, view, count, towardEnd, expected) => {
    expect(nextMountedRows(held, view, count, towardEnd, LIMITS)).toEqual(expected);
  });

  it('reaches eight rows ahead on both sides, one row per step', () => {
    const view = span(40, 44);
    let held: RowSpan | null = mountedRows(null, view, 100, LIMITS);
    let steps = 0;
    for (let next = nextMountedRows(held!, view, 100, true, LIMITS); next; next = nextMountedRows(held!, view, 100, true, LIMITS)) {
      expect(next.end - next.start - (held!.end - held!.start)).toBe(1);
      held = next;
      steps++;
    }
    expect(held).toEqual(span(32, 52));
    expect(steps).toBe(12);
  });
});

it('lists the indices of a span', () => {
  expect(spanIndices(span(3, 6))).toEqual([3, 4, 5, 6]);
  expect(spanIndices(null)).toEqual([]);
});
