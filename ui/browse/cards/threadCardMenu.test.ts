import { describe, expect, it, vi } from 'vitest';
import type { CatalogThread, Post } from '../../data/api';
import { threadCardMenuItems, type CardMenuActions } from './threadCardMenu';

const enqueued = vi.hoisted(() => [] as unknown[]);
vi.mock('../../data/downloads/enqueue', () => ({ enqueue: async (request: unknown) => void enqueued.push(request) }));

const thread = (op: Partial<Post>, boardId = 'g'): CatalogThread => ({ op: { no: 123456, ...op }, recentReplies: [], boardId });

function actions() {
  const calls: unknown[][] = [];
  const record = (name: string) => (...args: unknown[]) => void calls.push([name, ...args]);
  const a: CardMenuActions = {
    copyText: record('copy'),
    openUrl: record('open'),
    download: record('download'),
    addFilter: record('filter'),
  };
  return { a, calls };
}

const ids = (t: CatalogThread, source = '4chan', compact = false, a = actions().a) =>
  threadCardMenuItems(t, { source, compact }, a).map((i) => i.id);

const full: Partial<Post> = { tim: 1700000000123, ext: '.jpg', id: 'Ab12Cd34', country: 'US', md5: 'abc==' };

describe('catalog card menu items', () => {
  it.each([
    [
      'an OP with a file, an ID, a country and an md5',
      full,
      ['copy-link', 'open-browser', 'copy-media-link', 'download-media', 'hide-id', 'highlight-id', 'hide-country-us', 'highlight-country-us', 'hide-md5', 'highlight-md5'],
    ],
    ['no file', { id: 'X' }, ['copy-link', 'open-browser', 'hide-id', 'highlight-id']],
    ['a deleted file', { tim: 1, ext: '.jpg', filedeleted: 1 }, ['copy-link', 'open-browser']],
    ['a media id without extension', { tim: 1 }, ['copy-link', 'open-browser']],
    ['a trip', { trip: '!Tr1p' }, ['copy-link', 'open-browser', 'hide-trip', 'highlight-trip']],
    [
      'a country and a different board flag',
      { country: 'de', board_flag: 'KN' },
      ['copy-link', 'open-browser', 'hide-country-de', 'highlight-country-de', 'hide-country-kn', 'highlight-country-kn'],
    ],
    ['country and board flag both "us "', { country: 'us ', board_flag: 'us ' }, ['copy-link', 'open-browser', 'hide-country-us', 'highlight-country-us']],
    ['an empty poster ID', { id: '' }, ['copy-link', 'open-browser']],
  ])('%s', (_name, op, expected) => {
    expect(ids(thread(op))).toEqual(expected);
  });

  it('labels carry the values, codes in upper case', () => {
    const labels = threadCardMenuItems(thread({ id: 'Ab', trip: '!T', country: 'us ' }), { source: '4chan' }, actions().a).map((i) => i.label);
    expect(labels).toEqual([
      'Copy Link',
      'Open in Browser',
      'Hide ID: Ab',
      'Highlight ID: Ab',
      'Hide Trip: !T',
      'Highlight Trip: !T',
      'Hide Country: US',
      'Highlight Country: US',
    ]);
  });

  it('the compact row gets links, media and the poster ID only', () => {
    expect(ids(thread({ ...full, trip: '!T' }), '4chan', true)).toEqual(['copy-link', 'open-browser', 'copy-media-link', 'download-media', 'hide-id', 'highlight-id']);
  });

  it('a source whose web address is unknown gets no link items', () => {
    expect(ids(thread(full), 'nowhere-chan')).toEqual(['copy-media-link', 'download-media', 'hide-id', 'highlight-id', 'hide-country-us', 'highlight-country-us', 'hide-md5', 'highlight-md5']);
  });

  it('without a download queue the download item is left out', () => {
    const { a } = actions();
    delete a.download;
    expect(ids(thread(full), '4chan', false, a)).not.toContain('download-media');
  });

  it.each([
    ['.webm', 'video', 'clip', 'clip.webm'],
    ['.MP4', 'video', 'clip', 'clip.MP4'],
    ['.mov', 'video', undefined, '1700000000123.mov'],
    ['.pdf', 'image', 'doc', 'doc.pdf'],
    ['.gif', 'image', undefined, '1700000000123.gif'],
  ])('downloading a %s OP: kind %s, named after the filename or the media id', (ext, kindHint, filename, saved) => {
    const { a, calls } = actions();
    const items = threadCardMenuItems(thread({ tim: 1700000000123, ext, filename }), { source: '4chan' }, a);
    items.find((i) => i.id === 'download-media')!.onSelect();
    expect(calls).toEqual([['download', { url: expect.stringMatching(new RegExp(`/g/1700000000123${ext.replace('.', '\\.')}$`)), filename: saved, kindHint }]]);
  });

  it('each action calls its service once with its value', () => {
    const { a, calls } = actions();
    const items = threadCardMenuItems(thread(full), { source: '4chan' }, a);
    for (const item of items) item.onSelect();
    expect(calls.map((c) => c[0])).toEqual(['copy', 'open', 'copy', 'download', 'filter', 'filter', 'filter', 'filter', 'filter', 'filter']);
    expect(calls[0][1]).toMatch(/\/g\/thread\/123456$/);
    expect(calls[2][1]).toMatch(/\/g\/1700000000123\.jpg$/);
    expect(calls.slice(4)).toEqual([
      ['filter', 'userId', 'hide', 'Ab12Cd34'],
      ['filter', 'userId', 'highlight', 'Ab12Cd34'],
      ['filter', 'country', 'hide', 'US'],
      ['filter', 'country', 'highlight', 'US'],
      ['filter', 'imageHash', 'hide', 'abc=='],
      ['filter', 'imageHash', 'highlight', 'abc=='],
    ]);
  });
});

describe('opening the menu', () => {
  it('prevents the web view menu and the link, and titles the menu with board and thread', async () => {
    const { openThreadCardMenu } = await import('./threadCardMenu');
    const { useUiStore } = await import('../../core/uiStore');
    const event = { preventDefault: vi.fn(), stopPropagation: vi.fn(), clientX: 40, clientY: 60 };
    openThreadCardMenu(event as never, thread({}));
    expect(event.preventDefault).toHaveBeenCalled();
    expect(event.stopPropagation).toHaveBeenCalled();
    expect(useUiStore.getState().contextMenu).toMatchObject({ x: 40, y: 60, title: '/g/ Thread No.123456' });
  });

  it('"Download OP Media" hands the file to the download queue', async () => {
    const { openThreadCardMenu } = await import('./threadCardMenu');
    const { useUiStore } = await import('../../core/uiStore');
    openThreadCardMenu({ preventDefault() {}, stopPropagation() {}, clientX: 0, clientY: 0 } as never, thread({ tim: 5, ext: '.webm', filename: 'clip' }));
    useUiStore.getState().contextMenu!.items.find((i) => i.id === 'download-media')!.onSelect();
    expect(enqueued).toEqual([{ url: expect.stringMatching(/\/g\/5\.webm$/), filename: 'clip.webm', kindHint: 'video' }]);
  });
});
