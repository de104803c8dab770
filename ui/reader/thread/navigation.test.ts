import { describe, expect, it } from 'vitest';
import type { Post } from '../../data/api';
import {
  minimapMarkers,
  minimapScrollTop,
  readerKey,
  scrollProgressOf,
  showsMinimap,
  showsScrollButtons,
  type ReaderKeyState,
} from './navigation';

const posts = (...nos: number[]): Post[] => nos.map((no, i) => ({ no, resto: i === 0 ? 0 : nos[0] }));
const range = (from: number, n: number) => Array.from({ length: n }, (_, i) => from + i);

function keyState(over: Partial<ReaderKeyState> = {}): ReaderKeyState {
  const all = posts(100, 101, 102, 103, 105, 110);
  return {
    viewMode: 'normal',
    displayed: all,
    selectedPostNo: null,
    firstUnreadNo: null,
    replyMap: new Map([[101, [110, 105]], [103, [101]]]),
    quoteMap: new Map([[103, [100, 102, 999]]]),
    postIndex: new Map(all.map((p) => [p.no, p])),
    ...over,
  };
}

const press = (key: string, mods: { ctrlKey?: boolean; metaKey?: boolean; altKey?: boolean } = {}, target: EventTarget | null = document.body) => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  ...mods,
  target,
});

function element(html: string, pick: string): Element {
  const host = document.createElement('div');
  host.innerHTML = html;
  document.body.append(host);
  return host.querySelector(pick)!;
}

describe('reader keys', () => {
  it.each([
    ['j without a selection goes to the first listed post', 'j', {}, 100],
    ['k without a selection goes to the last listed post', 'k', {}, 110],
    ['j steps to the next listed post', 'j', { selectedPostNo: 102 }, 103],
    ['k steps to the previous listed post', 'k', { selectedPostNo: 102 }, 101],
    ['j stays on the last listed post', 'j', { selectedPostNo: 110 }, 110],
    ['k stays on the first listed post', 'k', { selectedPostNo: 100 }, 100],
    ['j from a post that is not listed starts at the first', 'j', { selectedPostNo: 104 }, 100],
    ['k from a post that is not listed starts at the last', 'k', { selectedPostNo: 104 }, 110],
    ['j in the reversed order starts at the newest', 'j', { displayed: posts(110, 105, 103) }, 110],
    ['Shift+J acts as j', 'J', { selectedPostNo: 100 }, 101],
    ['u goes to the first unread post', 'u', { firstUnreadNo: 103 }, 103],
    ['] goes to the first reply numbered above the post', ']', { selectedPostNo: 101 }, 105],
    ['] falls back to the first reply when none is above', ']', { selectedPostNo: 103 }, 101],
    ['[ goes to the highest quoted post of this thread', '[', { selectedPostNo: 103 }, 102],
  ])('%s', (_, key, over, to) => {
    expect(readerKey(press(key), keyState(over))).toEqual({ handled: true, jump: { no: to, align: key === 'u' ? 'start' : 'center' } });
  });

  it.each([
    ['u without a first unread post', 'u', {}],
    ['] without a selection', ']', {}],
    ['[ without a selection', '[', {}],
    ['] on a post without replies', ']', { selectedPostNo: 110 }],
    ['[ on a post that quotes nothing of this thread', '[', { selectedPostNo: 110 }],
    ['j on an empty list', 'j', { displayed: [] }],
  ])('%s is taken but goes nowhere', (_, key, over) => {
    expect(readerKey(press(key), keyState(over))).toEqual({ handled: true, jump: null });
  });

  it.each([
    ['Ctrl', press('j', { ctrlKey: true })],
    ['Meta', press('j', { metaKey: true })],
    ['Alt', press('k', { altKey: true })],
    ['another key', press('x')],
    ['a text field', press('j', {}, element('<input type="text">', 'input'))],
    ['a number field', press('j', {}, element('<input type="number">', 'input'))],
    ['a text area', press('k', {}, element('<textarea></textarea>', 'textarea'))],
    ['a drop-down list', press('u', {}, element('<select></select>', 'select'))],
    ['an editable element', press('[', {}, element('<div contenteditable="true"></div>', 'div'))],
    ['inside an editable element', press(']', {}, element('<div contenteditable="true"><p><b>x</b></p></div>', 'b'))],
  ])('leaves the key alone with %s', (_, event) => {
    expect(readerKey(event, keyState({ selectedPostNo: 101, firstUnreadNo: 103 }))).toEqual({ handled: false });
  });

  it('acts on the key from an element whose contenteditable is not "true"', () => {
    expect(readerKey(press('j', {}, element('<div contenteditable="false"></div>', 'div')), keyState()).handled).toBe(true);
  });

  it.each(['gallery', 'compact'] as const)('does nothing in the %s view', (viewMode) => {
    for (const key of ['j', 'k', 'u', '[', ']']) expect(readerKey(press(key), keyState({ viewMode, selectedPostNo: 101, firstUnreadNo: 103 })).handled).toBe(false);
  });
});

describe('thread map markers', () => {
  const base = { highlightedPostNos: [] as number[], flashingPostNo: null, selectedPostNo: null, firstUnreadNo: null, hasDivider: false };

  it('places highlights, flashing and selected posts once each, then the first unread post and the divider on it', () => {
    const displayed = posts(...range(1, 5));
    const markers = minimapMarkers({ ...base, displayed, highlightedPostNos: [2, 4], flashingPostNo: 4, selectedPostNo: 3, firstUnreadNo: 5, hasDivider: true });
    expect(markers).toEqual([
      { id: 'hl-2', topPct: 25, color: 'var(--accent)', title: 'Highlighted No.2' },
      { id: 'hl-4', topPct: 75, color: 'var(--accent)', title: 'Highlighted No.4' },
      { id: 'hl-3', topPct: 50, color: 'var(--accent)', title: 'Highlighted No.3' },
      { id: 'unread-5', topPct: 100, color: '#FF9F0A', title: 'First unread No.5' },
      { id: 'new-divider', topPct: 100, color: '#30D158', title: 'New posts divider' },
    ]);
  });

  it('marks only listed posts, and nothing on a list of one', () => {
    const displayed = posts(1, 3);
    expect(minimapMarkers({ ...base, displayed, highlightedPostNos: [2], selectedPostNo: 9, firstUnreadNo: 2, hasDivider: true })).toEqual([]);
    expect(minimapMarkers({ ...base, displayed: posts(1), selectedPostNo: 1 })).toEqual([]);
  });

  it('shows the first 28 of 30 highlighted posts and no first-unread marker', () => {
    const displayed = posts(...range(1, 40));
    const markers = minimapMarkers({ ...base, displayed, highlightedPostNos: range(1, 30), selectedPostNo: 35, firstUnreadNo: 36, hasDivider: true });
    expect(markers).toHaveLength(28);
    expect(markers.map((m) => m.id)).toEqual(range(1, 28).map((n) => `hl-${n}`));
  });
});

describe('thread map and scroll buttons', () => {
  it.each([
    [true, 24, 1200, false],
    [true, 25, 1200, true],
    [true, 25, 768, true],
    [true, 25, 767, false],
    [false, 500, 1200, false],
  ])('map on=%s with %i listed posts at %i px: shown=%s', (on, listed, width, shown) => {
    expect(showsMinimap(on, listed, width)).toBe(shown);
  });

  it.each([
    [true, 10, false],
    [true, 11, true],
    [false, 3000, false],
  ])('scroll buttons on=%s with %i posts: shown=%s', (on, count, shown) => {
    expect(showsScrollButtons(on, count)).toBe(shown);
  });

  it.each([
    ['the top of the track', 100, 0],
    ['the middle', 200, 1900],
    ['below the track', 500, 3800],
    ['above the track', 20, 0],
  ])('a click at %s scrolls to its fraction of the scrollable height', (_, y, top) => {
    expect(minimapScrollTop(y, 100, 200, 4600, 800)).toBe(top);
  });

  it('a list shorter than its area scrolls nowhere, and its progress stays in 0..1', () => {
    expect(minimapScrollTop(150, 100, 200, 500, 800)).toBe(0);
    expect(scrollProgressOf(0, 500, 500)).toBe(0);
    expect(scrollProgressOf(900, 1000, 200)).toBe(1);
    expect(scrollProgressOf(400, 1000, 200)).toBe(0.5);
  });
});
