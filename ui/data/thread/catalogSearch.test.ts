import { describe, expect, it } from 'vitest';
import { filterCatalog } from './catalogSearch';
import type { CatalogThread, Post } from '../api';

const entry = (op: Post): CatalogThread => ({ op, recentReplies: [], boardId: 'g' });
const nos = (list: CatalogThread[]) => list.map((t) => t.op.no);

describe('filterCatalog', () => {
  const threads = [
    entry({ no: 1, sub: 'Cats &amp; dogs', replies: 5, images: 1, time: 300 }),
    entry({ no: 2, com: '<b>CAT</b>', replies: 9, time: 100 }),
    entry({ no: 3, sub: 'birds', replies: 5, images: 4, time: 200 }),
    entry({ no: 4, com: 'sticky rules', sticky: 1, time: 10 }),
    entry({ no: 5, com: 'not sticky', sticky: 2, replies: 1, time: 400 }),
  ];

  it('searches decoded subjects and comment text, not markup', () => {
    expect(nos(filterCatalog(threads, 'cat', 'bumpOrder'))).toEqual([1, 2]);
    expect(nos(filterCatalog(threads, 'b>', 'bumpOrder'))).toEqual([]);
    expect(nos(filterCatalog(threads, 'DOGS', 'bumpOrder'))).toEqual([1]);
  });

  const sorts: [string, number[]][] = [
    ['bumpOrder', [4, 1, 2, 3, 5]],
    ['replyCount', [4, 2, 1, 3, 5]],
    ['imageCount', [4, 3, 1, 2, 5]],
    ['newest', [4, 5, 1, 3, 2]],
    ['oldest', [4, 2, 3, 1, 5]],
    ['constructor', [4, 1, 2, 3, 5]],
  ];
  it.each(sorts)('sorts by %s with sticky threads (sticky 1 only) first and ties in catalog order', (sort, expected) => {
    expect(nos(filterCatalog(threads, '', sort))).toEqual(expected);
  });

  it('does not reorder the store’s list', () => {
    filterCatalog(threads, '', 'newest');
    expect(nos(threads)).toEqual([1, 2, 3, 4, 5]);
  });
});
