import { describe, expect, it } from 'vitest';
import { buildReplyMaps } from './replyMaps';
import type { Post } from './imageboardTypes';

const post = (no: number, com?: string): Post => ({ no, com });

describe('buildReplyMaps', () => {
  it('lists each quoting post once, ascending, and a post’s quotes ascending', () => {
    const { replyMap, quoteMap } = buildReplyMaps([
      post(1, 'op'),
      post(7, '&gt;&gt;5 and again &gt;&gt;5'),
      post(6, '>>9 <br> >>3'),
      post(5, '<a class="quotelink">&gt;&gt;1</a>'),
      post(4, '>>5'),
    ]);
    expect(replyMap.get(5)).toEqual([4, 7]);
    expect(quoteMap.get(7)).toEqual([5]);
    expect(quoteMap.get(6)).toEqual([3, 9]);
    expect(replyMap.get(1)).toEqual([5]);
    expect(replyMap.has(4)).toBe(false);
  });

  it('takes white space after the arrows, and numbers that are not in the thread', () => {
    const { replyMap, quoteMap } = buildReplyMaps([post(2, '>> 12'), post(3, '&gt;&gt;\n999999')]);
    expect(replyMap.get(12)).toEqual([2]);
    expect(replyMap.get(999999)).toEqual([3]);
    expect(quoteMap.get(3)).toEqual([999999]);
  });

  it('ignores cross-board links, single arrows and posts without a comment', () => {
    const { replyMap, quoteMap } = buildReplyMaps([
      post(2, '&gt;&gt;&gt;/g/123 >>>/v/456 &gt;7 >8'),
      post(3),
      post(4, ''),
    ]);
    expect(replyMap.size).toBe(0);
    expect(quoteMap.size).toBe(0);
  });
});
