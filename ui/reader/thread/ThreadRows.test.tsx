import { act, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildReplyMaps } from '../../data/thread';
import type { Post } from '../../data/api';
import { fakePlatform } from '../../test/fakePlatform';
import { PlainPostList, VirtualPostList, type PostRowContext } from './ThreadRows';
import { rowRenders } from './rowRenders';
import { buildThreadRows } from './threadRows';

beforeEach(() => fakePlatform.reset());

const post = (no: number, com = ''): Post => ({ no, resto: no === 1 ? 0 : 1, com, time: 1700000000 });
const quoting = (no: number, target: number) => post(no, `<a href="#p${target}" class="quotelink">&gt;&gt;${target}</a>`);

// The page keeps its callbacks across refreshes; so does this context.
const noop = () => {};
const noPreview = () => null;
const noMedia = () => [];
function context(posts: Post[]): PostRowContext {
  return {
    boardId: 'g',
    posts,
    replyMap: buildReplyMaps(posts).replyMap,
    getMedia: noMedia,
    highlightedPostNos: new Set(),
    highlightReasonMap: new Map(),
    selectedPostNo: null,
    flashingPostNo: null,
    marker: null,
    highlightedId: null,
    mediaBlur: false,
    select: noop,
    expand: noop,
    jumpTo: noop,
    toggleId: noop,
    resolveQuotePreview: noPreview,
    openBoardLink: noop,
  };
}

const list = (posts: Post[]) => <PlainPostList rows={buildThreadRows(posts, new Set(), 0, null)} ctx={context(posts)} />;
const treeCards = (row: Element) => [...row.querySelectorAll('[data-reply-depth] article')].map((a) => Number((a as HTMLElement).dataset.postNo));

describe('thread rows across a refresh', () => {
  it('an open reply tree shows the posts a refresh added deeper in it, re-rendering only the rows that changed', () => {
    // A (1) <- B (2) <- C (3); the refresh adds D (4) quoting B.
    const a = post(1, 'op');
    const b = quoting(2, 1);
    const c = quoting(3, 2);
    const before = [a, b, c];
    const { rerender, container } = render(list(before));
    const rowOfA = container.querySelector('#p1')!.closest('[data-testid="post-row"]')!;
    fireEvent.click(rowOfA.querySelector('button[aria-expanded="false"]')!);
    expect(treeCards(rowOfA)).toEqual([2, 3]);

    const d = quoting(4, 2);
    const renders = rowRenders.count;
    act(() => rerender(list([...before, d])));
    expect(treeCards(rowOfA)).toEqual([2, 3, 4]);
    // B's reply count changed and D is new: two rows; A's row keeps its render.
    expect(rowRenders.count - renders).toBe(2);
  });
});

describe('the virtualised list', () => {
  // Rows 200 px tall in a scroller 600 px tall: the first three fill it.
  beforeEach(() => {
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.dataset.index === undefined ? 0 : 200;
    });
  });
  afterEach(() => vi.restoreAllMocks());
  function scrolled(posts: Post[]) {
    const scroller = document.createElement('div');
    // jsdom lays nothing out: the scroller's box is given in both of the sizes a list may read.
    for (const [name, value] of [['clientHeight', 600], ['clientWidth', 800], ['offsetHeight', 600], ['offsetWidth', 800]] as const) {
      Object.defineProperty(scroller, name, { value, configurable: true });
    }
    document.body.append(scroller);
    const rows = buildThreadRows(posts, new Set(), 0, null);
    render(<VirtualPostList rows={rows} ctx={context(posts)} scrollRef={{ current: scroller }} virtualizerRef={{ current: null }} />, { container: scroller });
    return () => [...scroller.querySelectorAll('[data-index]')].map((el) => Number((el as HTMLElement).dataset.index));
  }
  const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));

  it('draws the view and two rows beyond at once, then one row more at a time after frames, up to eight beyond', async () => {
    const posts = Array.from({ length: 300 }, (_, i) => post(i + 1, `comment ${i + 1}`));
    const mounted = scrolled(posts);
    expect(mounted()).toEqual([0, 1, 2, 3, 4]);
    const counts = [5];
    for (let i = 0; i < 60 && counts[counts.length - 1] < 11; i++) {
      await nextFrame();
      const n = mounted().length;
      if (n !== counts[counts.length - 1]) counts.push(n);
    }
    expect(counts).toEqual([5, 6, 7, 8, 9, 10, 11]);
    expect(mounted()).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  });
});
