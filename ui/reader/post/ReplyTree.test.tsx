import { fireEvent, render, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { buildReplyMaps } from '../../data/thread';
import type { Post } from '../../data/api';
import { fakePlatform } from '../../test/fakePlatform';
import { useUiStore } from '../../core/uiStore';
import { fixtureThread } from '../../test/fixtureThreads';
import { PostCard } from './PostCard';
import { REPLY_TREE_PAGE, ReplyTree, depthColor, dotOpacity, lineOpacity } from './ReplyTree';

const thread = fixtureThread('quoteChain');
const { replyMap } = buildReplyMaps(thread);
const byNo = new Map(thread.map((p) => [p.no, p]));
const op = thread[0];
const cards = (root: HTMLElement = document.body) => [...root.querySelectorAll('article')].map((a) => Number(a.dataset.postNo));

// Looked up by text: role queries walk the accessibility tree of every card, which is slow for a tree of cards.
const button = (text: string) => [...document.querySelectorAll('button')].find((b) => b.textContent === text) ?? null;
const buttons = (text: string) => [...document.querySelectorAll('button')].filter((b) => b.textContent === text);
const click = (text: string) => {
  const b = button(text);
  if (!b) throw new Error(`no button "${text}"`);
  fireEvent.click(b);
};

beforeEach(() => fakePlatform.reset());

function openTree(post: Post) {
  render(<PostCard post={post} boardId="g" replyCount={replyMap.get(post.no)?.length ?? 0} replyMap={replyMap} posts={thread} />);
  fireEvent.click(document.querySelector('button[aria-expanded="false"]')!);
}

// Trees of full cards are drawn here; a busy machine gets more time.
describe('ReplyTree', { timeout: 20_000 }, () => {
  it.each([
    [0, 'var(--accent)', 1, 1],
    [1, '#34C759', 0.85, 0.85],
    [5, '#5AC8FA', 0.25, 0.3],
    [6, 'var(--accent)', 0.2, 0.3],
    [7, '#34C759', 0.2, 0.3],
  ])('depth %i: colour %s, line %f, dot %f', (depth, color, line, dot) => {
    expect(depthColor(depth)).toBe(color);
    expect(lineOpacity(depth)).toBeCloseTo(line);
    expect(dotOpacity(depth)).toBeCloseTo(dot);
  });

  it('follows a chain to depth 3, then collapses each deeper level, and stops at six levels', () => {
    openTree(thread[1]);
    // Replies 2..5 are depths 0..3; depth 4 is collapsed behind its button.
    expect(cards().slice(1)).toEqual([2, 3, 4, 5].map((j) => thread[j].no));
    click('[1 reply hidden]');
    expect(cards()).toContain(thread[6].no);
    click('[1 reply hidden]');
    expect(cards()).toContain(thread[7].no);
    expect(cards()).not.toContain(thread[8].no);
    expect([...document.querySelectorAll('button')].some((b) => b.textContent?.includes('hidden'))).toBe(false);
    expect(buttons('[collapse]')).toHaveLength(3);
  });

  it('collapses a level again with [collapse]', () => {
    openTree(thread[1]);
    click('[collapse]');
    expect(cards()).not.toContain(thread[5].no);
    expect(button('[1 reply hidden]')).not.toBeNull();
  });

  it('bounds a self-quote and a two-post cycle by the depth limit', () => {
    const self = thread[13];
    render(<ReplyTree postId={self.no} posts={byNo} replyMap={replyMap} boardId="g" maxDepth={6} />);
    expect(cards().filter((n) => n === self.no)).toHaveLength(4);
    const cycle = thread[14];
    const { container } = render(<ReplyTree postId={cycle.no} posts={byNo} replyMap={replyMap} boardId="g" maxDepth={3} />);
    expect(cards(container)).toEqual([thread[15].no, cycle.no, thread[15].no]);
  });

  it('counts a number missing from the posts but draws no card for it', () => {
    const posts = new Map([[2, { no: 2 }]]);
    const map = new Map([
      [1, [2, 99]],
      [2, [3]],
    ]);
    render(<ReplyTree postId={1} posts={posts} replyMap={map} boardId="g" depth={4} />);
    click('[2 replies hidden]');
    expect(cards()).toEqual([2]);
  });

  it('draws a wide fan-out a page at a time, with "Show <n> more" for the rest', () => {
    openTree(op);
    const direct = replyMap.get(op.no)!;
    expect(direct.length).toBeGreaterThan(200);
    const topLevel = () => cards().filter((n) => direct.includes(n));
    // The chain under reply 1 and the self-quote add their own cards below; the level itself shows one page.
    expect(new Set(topLevel()).size).toBe(REPLY_TREE_PAGE);
    click(`Show ${direct.length - REPLY_TREE_PAGE} more`);
    expect(new Set(topLevel()).size).toBe(2 * REPLY_TREE_PAGE);
    expect(button(`Show ${direct.length - 2 * REPLY_TREE_PAGE} more`)).not.toBeNull();
    expect(cards().length).toBeLessThan(200);
  });

  it('opens a reply card’s own menu only', () => {
    openTree(thread[11]);
    const inner = document.querySelector(`article[data-post-no="${thread[12].no}"]`)!;
    fireEvent.contextMenu(within(inner as HTMLElement).getByText(/chain link 12/));
    expect(useUiStore.getState().contextMenu?.title).toBe(`/g/ No.${thread[12].no}`);
  });
});
