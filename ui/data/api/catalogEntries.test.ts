import { describe, expect, it } from 'vitest';
import { catalogPosts } from './catalogEntries';

describe('catalog answers the views can trust', () => {
  it('drops entries that are not objects or have no thread number, and repeats of a thread', () => {
    const pages = [
      { page: 1, threads: [{ no: 1 }, null, 7, 'x', [], { no: 0 }, { no: -3 }, { no: 1.5 }, { no: '4' }, { sub: 'no number' }] },
      null,
      { page: 2 },
      { page: 3, threads: [{ no: 2, sub: 'first' }, { no: 1, sub: 'again' }, { no: 2, sub: 'again' }] },
    ];
    expect(catalogPosts(pages)).toEqual([{ no: 1 }, { no: 2, sub: 'first' }]);
  });

  it('leaves out text fields that are not text and counts that are not numbers', () => {
    const [post] = catalogPosts([
      {
        threads: [
          {
            no: 5,
            sub: 12,
            com: { html: '<b>x</b>' },
            name: null,
            trip: ['!x'],
            id: 'AbCd',
            ext: '.jpg',
            filename: 3,
            replies: { n: 1 },
            images: '3',
            time: Number.NaN,
            sticky: 1,
            tim: 'abc',
            country: 'US',
          },
        ],
      },
    ]);
    expect(post).toEqual({ no: 5, id: 'AbCd', ext: '.jpg', sticky: 1, country: 'US' });
  });

  it('keeps a media id written as digits', () => {
    expect(catalogPosts([{ threads: [{ no: 9, tim: '1700000000123' }, { no: 8, tim: 17 }] }]).map((p) => p.tim)).toEqual([
      '1700000000123',
      17,
    ]);
  });
});
