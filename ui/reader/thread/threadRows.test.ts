import { describe, expect, it } from 'vitest';
import type { Post } from '../../data/api';
import { buildThreadRows, isVirtualised, rowIndexOf } from './threadRows';
import { buildThreadMedia, bumpLimitOf, firstUnreadPostNo, isDying, nextNewPostCount, newPostNoticeText } from './threadModel';

const posts = (...nos: number[]): Post[] => nos.map((no) => ({ no, resto: no === nos[0] ? 0 : nos[0] }));
const shape = (rows: ReturnType<typeof buildThreadRows>) => rows.map((r) => (r.kind === 'divider' ? r.id : `${r.post.no}${r.collapsed ? 'c' : ''}@${r.index}`));

describe('thread rows', () => {
  it.each<[string, Post[], number, number | null, string[]]>([
    ['no divider before a refresh has added posts', posts(1, 2, 3), 0, 2, ['1@0', '2@1', '3@2']],
    ['the divider stands before the first unread post', posts(1, 2, 3), 2, 2, ['1@0', 'divider-2', '2@1', '3@2']],
    ['newest first, it stands above the first unread post', posts(1, 2, 3).reverse(), 2, 2, ['3@0', 'divider-2', '2@1', '1@2']],
    ['no divider when the first unread post is not listed', posts(1, 3), 2, 2, ['1@0', '3@1']],
    ['no divider without a first unread post', posts(1, 2), 2, null, ['1@0', '2@1']],
  ])('%s', (_, listed, newCount, firstUnread, expected) => {
    expect(shape(buildThreadRows(listed, new Set(), newCount, firstUnread))).toEqual(expected);
  });

  it('marks collapsed posts and indexes rows by post number', () => {
    const rows = buildThreadRows(posts(1, 2, 3), new Set([3]), 1, 2);
    expect(shape(rows)).toEqual(['1@0', 'divider-2', '2@1', '3c@2']);
    expect([...rowIndexOf(rows)]).toEqual([
      [1, 0],
      [2, 2],
      [3, 3],
    ]);
  });

  it.each([
    ['normal', 140, false],
    ['normal', 141, true],
    ['compact', 3000, false],
    ['gallery', 3000, false],
  ])('%s with %i rows virtualised: %s', (mode, count, expected) => {
    expect(isVirtualised(mode, count)).toBe(expected);
  });

  it('140 posts and the divider make 141 rows', () => {
    const listed = posts(...Array.from({ length: 140 }, (_, i) => i + 1));
    expect(isVirtualised('normal', buildThreadRows(listed, new Set(), 1, 50).length)).toBe(true);
  });
});

describe('thread bookkeeping values', () => {
  it.each([
    ['growth replaces the count', 3, 10, 12, true, 2],
    ['no growth keeps it', 3, 10, 10, true, 3],
    ['losing posts keeps it', 3, 10, 8, true, 3],
    ['another thread keeps it', 0, 10, 40, false, 0],
  ])('%s', (_, current, before, after, same, expected) => {
    expect(nextNewPostCount(current, before, after, same)).toBe(expected);
  });

  it('the notice uses the singular for one post', () => {
    expect([newPostNoticeText(1), newPostNoticeText(2)]).toEqual(['1 new post — click to scroll', '2 new posts — click to scroll']);
  });

  it('the first unread post is the first numbered after the marker, none without one', () => {
    const thread = posts(498, 499, 500, 501, 505);
    expect([firstUnreadPostNo(thread, null), firstUnreadPostNo(thread, 500), firstUnreadPostNo(thread, 505)]).toEqual([null, 501, null]);
  });

  it('the media list takes posts with a file, skipping deleted files and files without an extension', () => {
    const thread: Post[] = [
      { no: 1, tim: 11, ext: '.jpg' },
      { no: 2, tim: 12 },
      { no: 3, tim: 13, ext: '.webm', filedeleted: 1 },
      { no: 4, tim: 14, ext: '.webm', filename: 'clip', w: 10, h: 20, fsize: 300 },
    ];
    const media = buildThreadMedia(thread, 'g');
    expect(media.items.map((m) => [m.post.no, m.type])).toEqual([
      [1, 'image'],
      [4, 'video'],
    ]);
    expect(media.items[1]).toMatchObject({ filename: 'clip', width: 10, height: 20, fileSize: 300, boardId: 'g' });
    expect([...media.index]).toEqual([
      [1, 0],
      [4, 1],
    ]);
  });

  it('a thread is dying from 90 % of its bump limit, 300 when the board gives none', () => {
    expect([isDying(270, bumpLimitOf(undefined)), isDying(269, bumpLimitOf(undefined)), isDying(450, bumpLimitOf({ board: 'v', bump_limit: 500 } as never))]).toEqual([true, false, true]);
  });
});
