import { beforeEach, describe, expect, it, vi } from 'vitest';
import { apiConfig } from '../../data/api';
import { useBlockedUsersStore, useHiddenPostsStore } from '../../data/library';
import { useFiltersStore } from '../../data/filters';
import type { Post } from '../../data/api';
import { siteHost } from '../../core/net/siteHosts';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { useUiStore } from '../../core/uiStore';
import { mediaDownloadRequest, openPostMenu, postMenuItems, postMenuRequest } from './postMenu';

const enqueue = vi.hoisted(() => vi.fn(async () => undefined));
vi.mock('../../data/downloads/enqueue', () => ({ enqueue }));

const boards = siteHost('fourchanBoards').origin;
const file = { tim: 1700000000123, ext: '.png', filename: 'cat', md5: 'abc==', w: 10, h: 10, fsize: 100 };

beforeEach(() => {
  fakePlatform.reset();
  enqueue.mockClear();
  useFiltersStore.setState({ filters: [] });
  useHiddenPostsStore.setState({ hiddenPosts: [] } as never);
  useBlockedUsersStore.setState({ blocked: [] });
});

const ids = (post: Post, source?: string) => postMenuItems(post, 'g', source).map((i) => i.id);

describe('post menu items', () => {
  it.each<[string, Post, string[]]>([
    ['a bare text reply', { no: 105, resto: 100, com: 'hi' }, ['copy-link', 'open-browser', 'hide-post']],
    [
      'a post with everything',
      { no: 105, resto: 100, id: 'AbCd1234', trip: '!tr', country: 'us', board_flag: 'kn', ...file },
      [
        'copy-link', 'open-browser', 'copy-media-link', 'download-media', 'hide-post', 'block-poster', 'hide-id', 'highlight-id',
        'hide-trip', 'highlight-trip', 'hide-country-us', 'highlight-country-us', 'hide-country-kn', 'highlight-country-kn',
        'hide-md5', 'highlight-md5',
      ],
    ],
    ['a deleted file keeps its hash items only', { no: 1, resto: 0, ...file, filedeleted: 1 }, ['copy-link', 'open-browser', 'hide-post', 'hide-md5', 'highlight-md5']],
    ['one pair for equal flag codes', { no: 1, country: ' us', board_flag: 'US ' }, ['copy-link', 'open-browser', 'hide-post', 'hide-country-us', 'highlight-country-us']],
    ['an empty poster ID is no ID', { no: 1, id: '' }, ['copy-link', 'open-browser', 'hide-post']],
    ['a blank poster ID is no ID', { no: 1, id: '  ' }, ['copy-link', 'open-browser', 'hide-post']],
  ])('%s', (_name, post, expected) => {
    expect(ids(post)).toEqual(expected);
  });

  it.each([
    ['4chan', `${boards}/g/thread/100#p105`],
    ['lainchan', `${siteHost('lainchan').origin}/g/res/100.html#105`],
  ])('links a reply on %s to its thread page', async (source, link) => {
    const items = postMenuItems({ no: 105, resto: 100 }, 'g', source);
    items.find((i) => i.id === 'copy-link')!.onSelect();
    items.find((i) => i.id === 'open-browser')!.onSelect();
    await flushPlatform();
    expect(fakePlatform.copied).toEqual([link]);
    expect(fakePlatform.opened).toEqual([link]);
  });

  it('links an opening post to its own thread, and leaves the link out where the source has no known address', () => {
    const request = postMenuRequest(5, 6, { no: 100, resto: 0 }, 'g');
    expect(request).toMatchObject({ x: 5, y: 6, title: '/g/ No.100' });
    expect(ids({ no: 100, resto: 0 }, '2chan')).toEqual(['hide-post']);
  });

  it.each<[Partial<Post>, object]>([
    [{ ext: '.png' }, { filename: 'cat.png', kindHint: 'image' }],
    [{ ext: '.pdf' }, { filename: 'cat.pdf', kindHint: 'image' }],
    [{ ext: '.gif' }, { filename: 'cat.gif', kindHint: 'image' }],
    [{ ext: '.webm' }, { filename: 'cat.webm', kindHint: 'video' }],
    [{ ext: '.mov', filename: undefined }, { filename: '1700000000123.mov', kindHint: 'video' }],
  ])('downloads %j as %j', (change, expected) => {
    const post = { no: 1, ...file, ...change } as Post & { tim: number; ext: string };
    expect(mediaDownloadRequest(post, 'g')).toEqual({ url: apiConfig.fullMediaUrl('g', post.tim, post.ext), ...expected });
  });

  it('runs each item against its store', async () => {
    const post: Post = { no: 105, resto: 100, id: 'AbCd1234', trip: '!tr', country: 'gb', com: 'a <b>comment</b>', ...file };
    const items = postMenuItems(post, 'g');
    for (const item of items) item.onSelect();
    await flushPlatform();
    expect(fakePlatform.copied).toEqual([`${boards}/g/thread/100#p105`, apiConfig.fullMediaUrl('g', file.tim, '.png')]);
    expect(enqueue).toHaveBeenCalledWith(mediaDownloadRequest(post as never, 'g'));
    expect(useHiddenPostsStore.getState().hiddenPosts).toMatchObject([{ boardId: 'g', postNo: 105, threadNo: 100 }]);
    expect(useBlockedUsersStore.getState().blocked).toMatchObject([{ id: 'AbCd1234', boardId: 'g' }]);
    expect(useFiltersStore.getState().filters.map((f) => [f.type, f.action, f.pattern, f.enabled, f.caseSensitive])).toEqual([
      ['userId', 'hide', 'AbCd1234', true, undefined],
      ['userId', 'highlight', 'AbCd1234', true, undefined],
      ['tripcode', 'hide', '!tr', true, undefined],
      ['tripcode', 'highlight', '!tr', true, undefined],
      ['country', 'hide', 'GB', true, undefined],
      ['country', 'highlight', 'GB', true, undefined],
      ['imageHash', 'hide', 'abc==', true, undefined],
      ['imageHash', 'highlight', 'abc==', true, undefined],
    ]);
  });

  it('swallows a refused clipboard or opener', async () => {
    fakePlatform.failClipboard = 'no clipboard';
    fakePlatform.failOpener = 'no opener';
    for (const item of postMenuItems({ no: 1 }, 'g')) item.onSelect();
    await flushPlatform();
    expect(fakePlatform.copied).toEqual([]);
  });

  it('opens the shared menu at the pointer and stops the event', () => {
    const event = { clientX: 10, clientY: 20, preventDefault: vi.fn(), stopPropagation: vi.fn() };
    openPostMenu(event as never, { no: 7, resto: 3 }, 'tv');
    expect(event.preventDefault).toHaveBeenCalled();
    expect(event.stopPropagation).toHaveBeenCalled();
    expect(useUiStore.getState().contextMenu).toMatchObject({ x: 10, y: 20, title: '/tv/ No.7' });
  });
});
