import { describe, expect, it } from 'vitest';
import { buildReplyMaps, extendReplyMaps, quotedNumbers, startReplyMaps } from './replyMaps';
import type { Post } from '../api';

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

describe('quotedNumbers', () => {
  const QUOTE = /(?:&gt;&gt;|>>)\s*(\d+)/g;
  const regexNumbers = (com: string) => [...com.matchAll(QUOTE)].map((m) => Number(m[1])).filter(Number.isSafeInteger);
  it.each([
    ['>>>>12'],
    ['&gt;&gt;&gt;&gt;&gt;7 >&gt;8 &gt;>9'],
    ['>> \u00a0\u2003\n34 >>\u200b5'],
    ['>>007 >>12>>13'],
    ['>>99999999999999999 >>123456789012345 >>9007199254740991'],
    ['&gt;&gt; x &gt;&gt;&gt;/g/1 &amp;gt;&amp;gt;2 >>'],
    ['a'.repeat(50) + '>>' + '&gt;'.repeat(40) + '&gt;&gt;3'],
  ])('finds what the quote pattern finds in %j', (com) => {
    expect(quotedNumbers(com)).toEqual(regexNumbers(com));
  });
});

describe('building the maps in slices and extending them', () => {
  const thread = [post(1, 'op'), post(2, '>>1'), post(3, '>>1 >>2'), post(4, '>>3 >>99'), post(5, '>>1')];

  it('a build in slices gives what a build at once gives', () => {
    const build = startReplyMaps(thread);
    let slices = 0;
    while (!build.step(-Infinity)) slices++;
    expect(slices).toBe(0); // one batch covers five posts
    expect(build.finish()).toEqual(buildReplyMaps(thread));
    const many = Array.from({ length: 300 }, (_, i) => post(i + 1, i ? `>>${i}` : ''));
    const sliced = startReplyMaps(many);
    let steps = 1;
    while (!sliced.step(-Infinity)) steps++;
    expect(steps).toBe(5);
    expect(sliced.finish()).toEqual(buildReplyMaps(many));
  });

  it('posts added at the end extend the maps, leave the earlier maps as they were and share the lists that stay', () => {
    const before = buildReplyMaps(thread.slice(0, 3));
    const copy = structuredClone(before);
    // Same numbers and comments in new objects still count as the same posts.
    const next = [...thread.slice(0, 2), { ...thread[2] }, ...thread.slice(3)];
    const after = extendReplyMaps(thread.slice(0, 3), before, next)!;
    expect(after).toEqual(buildReplyMaps(thread));
    expect(before).toEqual(copy);
    expect(after.replyMap.get(2)).toBe(before.replyMap.get(2));
    expect(after.replyMap.get(1)).not.toBe(before.replyMap.get(1));
    expect(extendReplyMaps(thread, after, thread.slice())).toBe(after);
  });

  it.each([
    ['an earlier comment changed', [post(1, 'op'), post(2, '>>3'), post(3, '>>1 >>2')]],
    ['an earlier post went', [post(1, 'op'), post(3, '>>1 >>2')]],
    ['an added post comes before the last one', [...thread.slice(0, 3), post(0, '>>1')]],
  ])('are built anew when %s', (_name, next) => {
    expect(extendReplyMaps(thread.slice(0, 3), buildReplyMaps(thread.slice(0, 3)), next)).toBeNull();
  });
});
