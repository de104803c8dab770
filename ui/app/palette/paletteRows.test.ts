import { describe, expect, it, vi } from 'vitest';
import type { Board } from '../../data/api';
import { buildPaletteRows, paletteActions, paletteRowKey, unknownBoardId, type PaletteActionContext } from './paletteRows';
import { normalizePaletteQuery, parseThreadReference } from './parseThreadReference';

describe('parseThreadReference', () => {
  it.each([
    ['https://boards.example.org/g/thread/123456/some-title', 'g', 123456],
    ['https://boards.example.org/g/thread/123456#p123470', 'g', 123456],
    ['  http://x/g/thread/123456abc  ', 'g', 123456],
    ['/g/thread/123456', 'g', 123456],
    ['g/thread/123456/', 'g', 123456],
    ['g 123456', 'g', 123456],
    ['g/123456', 'g', 123456],
    ['/g/ 123456', 'g', 123456],
    ['G 5', 'G', 5],
    ['vg/thread/7 /', 'vg', 7],
  ])('%s -> /%s/ %i', (text, boardId, threadNo) => {
    expect(parseThreadReference(text)).toEqual({ boardId, threadNo });
  });

  it.each([
    [''],
    ['   '],
    ['g 0'],
    ['g thread'],
    ['123456'],
    ['/g/thread/123456#p5'],
    ['https://boards.example.org/g/res/123456'],
    ['https://boards.example.org/g/thread/0'],
    ['HTTPS://boards.example.org/g/thread/5'],
    ['g-x 5'],
  ])('%j gives none', (text) => {
    expect(parseThreadReference(text)).toBeNull();
  });

  it.each([
    [' /G/ ', 'g'],
    ['/', ''],
    ['//', ''],
    ['g', 'g'],
  ])('normalizes %j to %j', (text, expected) => {
    expect(normalizePaletteQuery(text)).toBe(expected);
  });
});

const boards: Board[] = [
  ...Array.from({ length: 14 }, (_, i) => ({ board: `b${i}`, title: `Board ${i}` })),
  { board: 'g', title: 'Technology' },
  { board: 'v', title: 'Video Games' },
  { board: 'a', title: 'Anime & Manga' },
];

function setup(over: Partial<PaletteActionContext> = {}) {
  const navigate = vi.fn();
  const ctx: PaletteActionContext = {
    navigate,
    showNsfw: false,
    blurNsfw: true,
    textOnlyMode: false,
    setShowNsfw: vi.fn(),
    setBlurNsfw: vi.fn(),
    setTextOnlyMode: vi.fn(),
    ...over,
  };
  const actions = paletteActions(ctx);
  const rows = (query: string, list = boards, favourites = ['a', 'g', 'zz']) =>
    buildPaletteRows(query, actions, list, favourites, navigate).map(paletteRowKey);
  return { ctx, navigate, actions, rows };
}

const ACTION_KEYS = [
  'home', 'foryou', 'settings', 'bookmarks', 'history', 'stats', 'archives', 'video',
  'toggle-nsfw', 'toggle-blur', 'toggle-textonly',
].map((id) => `action:${id}`);

describe('palette rows', () => {
  it('an empty query lists the eleven actions, then favourites in board-list order (missing ones dropped)', () => {
    const { rows } = setup();
    expect(rows('')).toEqual([...ACTION_KEYS, 'board:g', 'board:a']);
    expect(rows('', [])).toEqual(ACTION_KEYS);
  });

  it('shows at most ten favourites', () => {
    const { rows } = setup();
    const many = boards.map((b) => b.board);
    expect(rows('', boards, many).filter((k) => k.startsWith('board:'))).toHaveLength(10);
  });

  it('"/" normalises to nothing: every action and the first twelve boards, no fallback', () => {
    const { rows } = setup();
    expect(rows('/')).toEqual([...ACTION_KEYS, ...boards.slice(0, 12).map((b) => `board:${b.board}`)]);
  });

  it('a thread reference alone matches nothing else', () => {
    const { rows } = setup();
    expect(rows('g 123')).toEqual(['thread:g:123']);
  });

  it('offers no board the list lacks: an unlisted id gives no row, only the matching actions', () => {
    const { rows } = setup();
    expect(rows('nsfw')).toEqual(['action:toggle-nsfw', 'action:toggle-blur']);
    expect(rows('setti')).toEqual(['action:settings']);
    expect(rows('QQ')).toEqual([]);
    expect(rows('QQ', [])).toEqual([]);
  });

  const unknown: [string, string, string | null][] = [
    ['an id no board has, lower-cased', 'QQ', 'qq'],
    ['an id that only matches an action', 'setti', 'setti'],
    ['with slashes around it', '/zz/', 'zz'],
    ['a listed id', 'g', null],
    ['a part of a listed title', 'tech', null],
    ['text that is no board id', 'q-q', null],
    ['a thread reference', 'zz 123', null],
    ['nothing', '  ', null],
  ];
  it.each(unknown)('the unknown board of a query: %s', (_name, query, id) => {
    expect(unknownBoardId(query, boards)).toBe(id);
  });

  it('matches ids and titles case-insensitively', () => {
    const { rows } = setup();
    expect(rows('TECH')).toEqual(['board:g']);
    expect(rows('G')).toEqual(['board:g', 'action:settings', 'board:v', 'board:a']);
    expect(rows('video')).toEqual(['action:video', 'board:v']);
    expect(rows('q-q')).toEqual([]);
  });

  it('puts a board whose id is the query first, also one past the twelfth match, and counts it among the twelve', () => {
    const { rows } = setup();
    const a = rows('a');
    expect(a[0]).toBe('board:a');
    expect(a.filter((k) => k.startsWith('action:'))).toEqual(['home', 'foryou', 'bookmarks', 'stats', 'archives', 'toggle-nsfw', 'toggle-blur', 'toggle-textonly'].map((id) => `action:${id}`));
    expect(a.filter((k) => k.startsWith('board:'))).toEqual(['board:a', ...boards.slice(0, 11).map((b) => `board:${b.board}`)]);
    expect(rows('/V/')[0]).toBe('board:v');
    expect(rows('g 123')).toEqual(['thread:g:123']);
  });

  it('runs navigate to the row\'s place, keeping the case of a thread reference', () => {
    const { navigate, actions } = setup();
    const run = (q: string, i = 0) => buildPaletteRows(q, actions, boards, [], navigate)[i].run();
    run('G 5');
    run('G');
    run('/V/');
    run('', 1);
    expect(navigate.mock.calls.map((c) => c[0])).toEqual(['/board/G/thread/5', '/board/g', '/board/v', '/foryou']);
  });

  it('toggle labels follow the settings and run the opposite value', () => {
    const on = setup({ showNsfw: true, blurNsfw: false, textOnlyMode: true });
    const byId = Object.fromEntries(on.actions.map((a) => [a.id, a]));
    expect([byId['toggle-nsfw'].label, byId['toggle-nsfw'].detail]).toEqual(['Disable NSFW Content', 'Safe mode on']);
    expect(byId['toggle-blur'].label).toBe('Enable NSFW Blur');
    expect(byId['toggle-textonly'].label).toBe('Disable Text-Only Mode');
    byId['toggle-nsfw'].run();
    byId['toggle-blur'].run();
    expect(on.ctx.setShowNsfw).toHaveBeenCalledWith(false);
    expect(on.ctx.setBlurNsfw).toHaveBeenCalledWith(true);
    const off = setup();
    expect(off.actions.find((a) => a.id === 'toggle-nsfw')?.detail).toBe('May show sensitive content');
  });
});
