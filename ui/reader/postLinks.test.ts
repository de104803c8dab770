import { describe, expect, it } from 'vitest';
import { apiConfig } from '../data/api';
import { siteHost } from '../core/net/siteHosts';
import {
  boardFlagEmoji,
  buildPostFlags,
  countryFlagEmoji,
  getKind,
  getKindColor,
  isBoldGet,
  postFlagCodes,
  postThreadNo,
  postWebUrl,
  threadWebUrl,
  type GetKind,
} from './postLinks';

const WHITE = '\u{1F3F3}\u{FE0F}';
const pair = (a: string, b: string) =>
  String.fromCodePoint(0x1f1e6 + a.charCodeAt(0) - 65) + String.fromCodePoint(0x1f1e6 + b.charCodeAt(0) - 65);

describe('web links', () => {
  const boards = siteHost('fourchanBoards').origin;

  it.each([
    // source, board, thread, post, expected thread page, expected post anchor
    [undefined, 'g', 123, 456, `${boards}/g/thread/123`, `${boards}/g/thread/123#p456`],
    ['4chan', 'g', 123, 456, `${boards}/g/thread/123`, `${boards}/g/thread/123#p456`],
    [null, 'g', 1e20, 1e20, `${boards}/g/thread/100000000000000000000`, `${boards}/g/thread/100000000000000000000#p100000000000000000000`],
    ['8kun', 'pol', 7, 9, `${siteHost('eightkun').origin}/pol/res/7.html`, `${siteHost('eightkun').origin}/pol/res/7.html#9`],
    ['lainchan', 'tech', 7, 9, `${siteHost('lainchan').origin}/tech/res/7.html`, `${siteHost('lainchan').origin}/tech/res/7.html#9`],
    ['endchan', 'b', 7, 7, `${siteHost('endchan').origin}/b/res/7.html`, `${siteHost('endchan').origin}/b/res/7.html#7`],
    ['kohlchan', 'int', 7, 9, `${siteHost('kohlchan').origin}/int/res/7.html`, `${siteHost('kohlchan').origin}/int/res/7.html#9`],
  ])('%s /%s/ %s #%s', (source, board, thread, post, threadUrl, postUrl) => {
    expect(threadWebUrl(board, thread, source)).toBe(threadUrl);
    expect(postWebUrl(board, thread, post, source)).toBe(postUrl);
  });

  it('hands out no address for a source whose web pages it does not know', () => {
    for (const source of ['2chan', 'nosuchchan']) {
      expect(threadWebUrl('b', 1, source)).toBeUndefined();
      expect(postWebUrl('b', 1, 2, source)).toBeUndefined();
    }
  });

  it('uses the configured boards host, and encodes a board id as one path segment', () => {
    expect(new URL(threadWebUrl('g', 1)).origin).toBe(boards);
    expect(threadWebUrl('a/../b?x#y', 1)).toBe(`${boards}/a%2F..%2Fb%3Fx%23y/thread/1`);
  });

  it('takes an opening post’s own number as its thread', () => {
    expect(postThreadNo({ no: 123, resto: 0 })).toBe(123);
    expect(postThreadNo({ no: 456 })).toBe(456);
    expect(postThreadNo({ no: 456, resto: 123 })).toBe(123);
  });
});

describe('flags', () => {
  const flagPath = (cc: string) => `${apiConfig.staticBaseUrl}/image/country/${cc}.gif`;

  it.each([
    // post fields, expected flags
    [{ country: 'us' }, [{ kind: 'country', code: 'US', name: 'US', emoji: pair('U', 'S'), imageUrl: flagPath('us') }]],
    [{ country: 'X', country_name: 'Nowhere' }, [{ kind: 'country', code: 'X', name: 'Nowhere', emoji: WHITE }]],
    [{ country: ' 12 ' }, [{ kind: 'country', code: '12', name: '12', emoji: WHITE }]],
    [{ country: 'gb-sct' }, [{ kind: 'country', code: 'GB', name: 'GB', emoji: pair('G', 'B'), imageUrl: flagPath('gb') }]],
    [{ board_flag: 'kn', flag_name: 'Kekistan' }, [{ kind: 'boardFlag', code: 'KN', name: 'Kekistan', emoji: '\u{1F438}' }]],
    [{ board_flag: 'XX' }, [{ kind: 'boardFlag', code: 'XX', name: 'XX', emoji: pair('X', 'X') }]],
    [{ board_flag: '1' }, [{ kind: 'boardFlag', code: '1', name: '1', emoji: WHITE }]],
    [{ board_flag: 'pc' }, [{ kind: 'boardFlag', code: 'PC', name: 'PC', emoji: '\u{1F3F4}\u{200D}\u{2620}\u{FE0F}' }]],
    [
      { board_flag: 'tr', country: 'de', country_name: 'Germany' },
      [
        { kind: 'country', code: 'DE', name: 'Germany', emoji: pair('D', 'E'), imageUrl: flagPath('de') },
        { kind: 'boardFlag', code: 'TR', name: 'TR', emoji: '\u{1F333}' },
      ],
    ],
    [{}, []],
    [{ country: '  ', board_flag: '' }, []],
    // Malformed data: fields that are not text count as empty.
    [{ country: 12 as unknown as string, board_flag: ['kn'] as unknown as string }, []],
  ])('%j', (post, expected) => {
    expect(buildPostFlags(post)).toEqual(expected);
  });

  it('builds board-flag emoji from the table, else from the letters', () => {
    expect(boardFlagEmoji('')).toBe(WHITE);
    expect(boardFlagEmoji(' eu ')).toBe(pair('E', 'U'));
    expect(boardFlagEmoji('q')).toBe(WHITE);
    expect(countryFlagEmoji('u')).toBe(WHITE);
  });

  it.each([
    [{ country: 'us', board_flag: 'us' }, ['US']],
    [{ country: ' gb ' }, ['GB']],
    [{ country: 'de', board_flag: 'kn' }, ['DE', 'KN']],
    [{ board_flag: 'x-1' }, ['X-1']],
    [{ country: '' }, []],
  ])('filter codes of %j', (post, codes) => {
    expect(postFlagCodes(post)).toEqual(codes);
  });
});

describe('GETs', () => {
  it.each<[unknown, GetKind]>([
    [10, 'none'],
    [20, 'none'],
    [5, 'none'],
    [NaN, 'none'],
    [Infinity, 'none'],
    ['11', 'none'],
    [11, 'dubs'],
    [100, 'dubs'],
    [1000, 'trips'],
    [777, 'trips'],
    [5555, 'quads'],
    [123455555, 'quints'],
    [999999, 'sexts'],
    [12222222, 'sexts'],
    [123456789, 'none'],
  ])('%s is %s', (no, kind) => {
    expect(getKind(no)).toBe(kind);
  });

  it.each<[GetKind, string | undefined, boolean]>([
    ['none', undefined, false],
    ['dubs', 'var(--accent)', false],
    ['trips', 'var(--accent)', true],
    ['quads', '#ff9f0a', true],
    ['quints', '#ff453a', true],
    ['sexts', '#ff453a', true],
  ])('%s: colour %s, bold %s', (kind, color, bold) => {
    expect(getKindColor(kind)).toBe(color);
    expect(isBoldGet(kind)).toBe(bold);
  });
});
