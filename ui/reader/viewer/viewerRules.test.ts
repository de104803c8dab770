import { describe, expect, it } from 'vitest';
import type { MediaItem } from '../../data/thread';
import { downloadKindOf, mediaSaveName, reverseSearchUrl, sanitizeMediaName } from './mediaNames';
import { cycleCompareTarget, drawnSize, stripWindow, wheelZoom, zoomIn, zoomOut } from './viewState';
import { viewerKeyAction } from './viewerKeys';

function target(html: string): Element {
  const host = document.createElement('div');
  host.innerHTML = html;
  return host.querySelector('[data-t]') ?? host.firstElementChild!;
}

describe('viewer keys', () => {
  const none = { ctrlKey: false, metaKey: false, altKey: false };
  const body = () => document.body;
  it.each([
    ['ArrowRight', 'next'],
    ['PageDown', 'next'],
    ['ArrowLeft', 'prev'],
    ['PageUp', 'prev'],
    ['Home', 'first'],
    ['End', 'last'],
    ['+', 'zoomIn'],
    ['=', 'zoomIn'],
    ['-', 'zoomOut'],
    ['0', 'resetZoom'],
    [' ', 'togglePlay'],
    ['r', 'rotate'],
    ['g', 'toggleGif'],
    ['i', 'toggleInfo'],
    ['c', 'cycleCompare'],
    ['s', 'quickSave'],
    ['Escape', 'close'],
    ['R', null],
    ['S', null],
    ['x', null],
    ['toString', null],
  ])('%j on the page gives %s', (key, action) => {
    expect(viewerKeyAction({ key, ...none, target: body() })).toBe(action);
  });

  it.each([
    ['ctrlKey', 'ArrowRight', null],
    ['metaKey', 's', null],
    ['altKey', 'ArrowLeft', null],
    ['ctrlKey', '0', null],
    ['ctrlKey', 'Escape', 'close'],
    ['altKey', 'Escape', 'close'],
  ])('with %s held, %j gives %s', (mod, key, action) => {
    expect(viewerKeyAction({ key, ...none, [mod]: true, target: body() })).toBe(action);
  });

  it.each([
    ['a text field', '<input data-t>'],
    ['a search field', '<input type="search" data-t>'],
    ['a text area', '<textarea data-t></textarea>'],
    ['a select', '<select data-t></select>'],
    ['inside an editable block', '<div contenteditable="true"><span data-t>x</span></div>'],
  ])('in %s no key acts, Escape included', (_name, html) => {
    for (const key of ['ArrowRight', 's', ' ', 'Escape']) {
      expect(viewerKeyAction({ key, ...none, target: target(html) })).toBeNull();
    }
  });

  it.each([
    ['a checkbox', '<input type="checkbox" data-t>'],
    ['a button', '<button data-t>b</button>'],
    ['a block marked not editable', '<div contenteditable="false"><span data-t>x</span></div>'],
  ])('on %s keys still act', (_name, html) => {
    expect(viewerKeyAction({ key: 'ArrowRight', ...none, target: target(html) })).toBe('next');
  });
});

describe('zoom', () => {
  it.each([
    ['+ at 8', zoomIn(8), 10],
    ['+ at 1', zoomIn(1), 1.5],
    ['- at 0.6', zoomOut(0.6), 0.5],
    ['- at 1.5', zoomOut(1.5), 1],
    ['wheel up at 9.5', wheelZoom(9.5, -1), 10],
    ['wheel down at 0.52', wheelZoom(0.52, 3), 0.5],
    ['wheel sideways', wheelZoom(1, 0), 0.9],
  ])('%s gives %s', (_name, got, want) => {
    expect(got).toBeCloseTo(want, 10);
  });
});

describe('compare target cycle', () => {
  it('steps past the current item with wrap-around', () => {
    const seen: (number | null)[] = [];
    let t: number | null = null;
    for (let i = 0; i < 4; i++) seen.push((t = cycleCompareTarget(t, 0, 3)));
    expect(seen).toEqual([1, 2, 1, 2]);
  });
  it.each([
    [null, 1, 2, 0],
    [0, 1, 2, 0],
    [null, 2, 3, 0],
    [5, 0, 1, null],
    [null, 0, 0, null],
  ])('from target %s with current %s of %s gives %s', (from, current, count, want) => {
    expect(cycleCompareTarget(from, current, count)).toBe(want);
  });
});

describe('thumbnail strip window', () => {
  it('covers only the thumbnails near the view of a long list', () => {
    const w = stripWindow(52 * 400, 520, 900, 52);
    expect(w).toEqual({ first: 392, end: 418 });
    expect(stripWindow(0, 520, 900, 52)).toEqual({ first: 0, end: 18 });
    expect(stripWindow(52 * 899, 520, 900, 52).end).toBe(900);
    expect(stripWindow(0, 520, 3, 52)).toEqual({ first: 0, end: 3 });
  });
});

describe('download names', () => {
  const item = (post: MediaItem['post'], filename?: string, type: MediaItem['type'] = 'image'): MediaItem => ({
    url: 'https://i.example/x',
    thumbnailUrl: '',
    type,
    post,
    boardId: 'g',
    filename,
  });

  it.each([
    ['a reply', item({ no: 456, resto: 123, ext: '.png' }, 'a//b:c'), 'driftwell_g_123_456_a_b_c.png'],
    ['an opening post without a name', item({ no: 123, resto: 0, ext: '.webm' }), 'driftwell_g_123_123_file_123.webm'],
    ['an item without an extension', item({ no: 7, resto: 3 }, 'pic'), 'driftwell_g_3_7_pic'],
    ['white space inside and around', item({ no: 2, resto: 1, ext: '.jpg' }, '  a\t\tb   c\n d  '), 'driftwell_g_1_2_a b c d.jpg'],
    ['an empty file name', item({ no: 9, ext: '.gif' }, ''), 'driftwell_g_9_9_file_9.gif'],
  ])('%s is saved as %s', (_name, it_, want) => {
    expect(mediaSaveName(it_)).toBe(want);
  });

  it.each([
    ['each forbidden run', 'a\\/:*?"<>|b c?d', 'a_b c_d'],
    ['long plain text', 'x'.repeat(200), 'x'.repeat(180)],
    ['a pair at the cut', 'x'.repeat(179) + '😀tail', 'x'.repeat(179)],
    ['a pair before the cut', 'x'.repeat(178) + '😀tail', 'x'.repeat(178) + '😀'],
  ])('sanitizeMediaName keeps %s sound', (_name, input, want) => {
    const got = sanitizeMediaName(input);
    expect(got).toBe(want);
    expect(got.length).toBeLessThanOrEqual(180);
  });

  it.each([
    ['video', 'video'],
    ['gif', 'image'],
    ['image', 'image'],
    ['pdf', 'other'],
  ] as const)('a %s downloads as %s', (type, kind) => {
    expect(downloadKindOf(type)).toBe(kind);
  });

  it('percent-encodes the whole media address for a reverse search', () => {
    const url = reverseSearchUrl('saucenao', 'http://127.0.0.1:1/a b/c.jpg?x=1&y');
    expect(url).toBe('https://saucenao.com/search.php?url=http%3A%2F%2F127.0.0.1%3A1%2Fa%20b%2Fc.jpg%3Fx%3D1%26y');
  });
});

describe('the drawn size of a picture or video', () => {
  const room = { width: 1260, height: 765 };
  it.each<[string, { width?: number; height?: number } | null, 'fit' | 'fill', [number, number, number] | null]>([
    ['a small GIF keeps its own size in fit', { width: 449, height: 236 }, 'fit', [449, 236, 1]],
    ['a 640x360 video keeps its size', { width: 640, height: 360 }, 'fit', [640, 360, 1]],
    ['a wide picture shrinks to the width', { width: 2520, height: 765 }, 'fit', [1260, 382.5, 0.5]],
    ['a tall picture shrinks to the height', { width: 765, height: 1530 }, 'fit', [382.5, 765, 0.5]],
    ['fill covers the room, enlarging a small one', { width: 630, height: 300 }, 'fill', [1606.5, 765, 2.55]],
    ['an unknown size gives none', { width: 0, height: 300 }, 'fit', null],
    ['no size gives none', null, 'fit', null],
  ])('%s', (_, natural, fit, expected) => {
    const got = drawnSize(natural, room, fit);
    expect(got && [got.width, got.height, Math.round(got.scale * 1000) / 1000]).toEqual(expected);
  });
});
