import { describe, expect, it } from 'vitest';
import { catalogPosts, threadPosts } from './catalogEntries';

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

describe('thread answers the views can trust', () => {
  it.each([
    ['null and other non-posts among the posts', [{ no: 10, com: 'op' }, null, 7, 'x', [], true, { sub: 'no number' }, { no: 0 }, { no: '11' }, { no: 12 }], [10, 12]],
    ['a repeated post number (the first wins)', [{ no: 10, com: 'first' }, { no: 10, com: 'again' }, { no: 11 }], [10, 11]],
    ['nothing but non-posts', [null, null], []],
  ])('%s', (_name, entries, numbers) => {
    expect(threadPosts(entries).map((p) => p.no)).toEqual(numbers);
  });

  it('keeps a well-formed post as it came, and takes the wrong kind of field out of another', () => {
    const fine = { no: 3, com: 'text', time: 5, tim: 123 };
    const [kept, cleaned] = threadPosts([fine, { no: 4, com: { html: 'x' }, name: 7, time: 'later', tim: 'abc' }]);
    expect(kept).toBe(fine);
    expect(cleaned).toEqual({ no: 4 });
  });
});
