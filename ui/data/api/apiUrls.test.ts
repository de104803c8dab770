import { describe, expect, it } from 'vitest';
import { boardListUrl, buildApiUrl, catalogRefUrl, catalogUrl, proxyMode, threadRefUrl, threadUrl } from './apiUrls';
import { catalogRef, threadRef } from './threadRef';
import { apiBaseUrl } from '../../core/net/proxyEndpoint';

describe('request URLs', () => {
  const cases: [string, () => string, string][] = [
    ['4chan board list', () => boardListUrl(false), '/boards.json?mode=appstore'],
    ['other board list: source after mode', () => boardListUrl(true, 'lainchan'), '/boards.json?mode=minimal&source=lainchan'],
    ['4chan catalog', () => catalogUrl('g', false), '/g/catalog.json?mode=appstore'],
    ['other catalog', () => catalogUrl('b', false, '8kun'), '/catalog?board=b&mode=appstore&source=8kun'],
    ['catalog board with a space', () => catalogUrl('a b', true, 'endchan'), '/catalog?board=a+b&mode=minimal&source=endchan'],
    ['catalog board, non-ASCII', () => catalogUrl('λ', false, 'lainchan'), '/catalog?board=%CE%BB&mode=appstore&source=lainchan'],
    ['catalog board with query characters', () => catalogUrl('a&mode=x', false, 'kohlchan'), '/catalog?board=a%26mode%3Dx&mode=appstore&source=kohlchan'],
    ['4chan thread', () => threadUrl('g', 123, false), '/g/thread/123.json?mode=appstore'],
    ['other thread', () => threadUrl('b', 77, true, 'kohlchan'), '/b/thread/77.json?mode=minimal&source=kohlchan'],
    // A request's ref: its mode is what the NSFW setting selects, its priority no part of the address.
    ['4chan thread ref', () => threadRefUrl(threadRef('g', 123)), '/g/thread/123.json?mode=appstore'],
    ['other thread ref, background', () => threadRefUrl(threadRef('b', 77, true, 'kohlchan', 'background')), '/b/thread/77.json?mode=minimal&source=kohlchan'],
    ['4chan catalog ref', () => catalogRefUrl(catalogRef('g', true)), '/g/catalog.json?mode=minimal'],
    ['other catalog ref, background', () => catalogRefUrl(catalogRef('b', false, '8kun', 'background')), '/catalog?board=b&mode=appstore&source=8kun'],
    ['thread of a non-ASCII board', () => threadUrl('λ', 5, false, 'lainchan'), '/%CE%BB/thread/5.json?mode=appstore&source=lainchan'],
    ['thread number as decimal text', () => threadUrl('g', '0042', false), '/g/thread/42.json?mode=appstore'],
    ['a slash stays inside the board segment', () => threadUrl('a/b', 1, false), '/a%2Fb/thread/1.json?mode=appstore'],
    ['a board id that only looks like dots', () => threadUrl('...', 1, false), '/.../thread/1.json?mode=appstore'],
  ];
  it.each(cases)('%s', (_name, build, path) => {
    expect(build()).toBe(`${apiBaseUrl}${path}`);
  });

  it('replaces a mode the path already carried and keeps its other keys', () => {
    expect(buildApiUrl('/x.json?mode=evil&k=1', true, '2chan')).toBe(`${apiBaseUrl}/x.json?mode=minimal&k=1&source=2chan`);
  });

  it('switching NSFW changes only the mode', () => {
    expect(threadUrl('g', 1, true).replace('minimal', 'appstore')).toBe(threadUrl('g', 1, false));
    expect(proxyMode(true)).toBe('minimal');
    expect(proxyMode(false)).toBe('appstore');
  });

  it('refuses a path that leaves the API base', () => {
    expect(() => buildApiUrl('../auth/token', false)).toThrow(/leaves the API/);
  });

  const refusedBoards = ['', '.', '..'];
  it.each(refusedBoards)('refuses the board id "%s" for every request kind', (board) => {
    expect(() => catalogUrl(board, false)).toThrow(/Invalid board id/);
    expect(() => catalogUrl(board, false, '8kun')).toThrow(/Invalid board id/);
    expect(() => threadUrl(board, 1, false)).toThrow(/Invalid board id/);
    expect(() => threadRefUrl(threadRef(board, 1))).toThrow(/Invalid board id/);
    expect(() => catalogRefUrl(catalogRef(board, false, '8kun'))).toThrow(/Invalid board id/);
  });

  const refusedThreads: (number | string)[] = ['12a', '-1', -1, 1.5, '', ' 1', '1e3', '０１', Number.NaN, 2 ** 60];
  it.each(refusedThreads)('refuses the thread number %s', (no) => {
    expect(() => threadUrl('g', no, false)).toThrow(/Invalid thread number/);
  });
});
