import { describe, expect, it } from 'vitest';
import { TONES, lifetimeToneName, type TextTone } from '../../core/theme/textTones';
import { boardLinkRoute, bumpLimitPercent, lifetimeEstimate, quotePreviewOf, readPostNumber } from './headerModel';

describe('lifetime estimate', () => {
  it.each([
    [285, 'Critical', '~5m', '#FF453A', 95],
    [284, 'Critical', '<1h', '#FF453A', 95],
    [270, 'Critical', '<1h', '#FF453A', 90],
    [269, 'Danger', '~6h', '#FF9F0A', 90],
    [210, 'Danger', '~6h', '#FF9F0A', 70],
    [209, 'Warning', '~12h', '#FFD60A', 70],
    [150, 'Warning', '~12h', '#FFD60A', 50],
    [149, 'Safe', '>1d', '#30D158', 50],
    [90, 'Safe', '>1d', '#30D158', 30],
    [89, 'Safe', '>2d', '#30D158', 30],
    [1, 'Safe', '>2d', '#30D158', 0],
    [450, 'Critical', '~5m', '#FF453A', 100],
  ])('%i posts of 300: %s %s, %i%%', (count, label, time, color, pct) => {
    expect(lifetimeEstimate(count, 300, true)).toEqual({ label, time, color });
    expect(bumpLimitPercent(count, 300)).toBe(pct);
    // The badge's text tone was checked for contrast on this very background.
    expect((TONES[lifetimeToneName(label)] as TextTone).bg).toBe(`bg-[${color}20]`);
  });

  it('gives none while turned off or for a thread without posts', () => {
    expect(lifetimeEstimate(285, 300, false)).toBeNull();
    expect(lifetimeEstimate(0, 300, true)).toBeNull();
  });
});

describe('post-number box', () => {
  it.each([
    ['123', 123],
    ['  456', 456],
    ['789abc', 789],
    ['12 34', 12],
    ['abc', null],
    ['', null],
    ['No.123', null],
    ['99999999999999999999', null],
  ])('reads %j as %s', (text, no) => {
    expect(readPostNumber(text)).toBe(no);
  });
});

describe('cross-board links and quote previews', () => {
  it.each([
    ['g', '123', '/board/g/thread/123'],
    ['g', undefined, '/board/g'],
    ['a/../b', '1', '/board/a%2F..%2Fb/thread/1'],
    ['x?y#z', undefined, '/board/x%3Fy%23z'],
    ['..', undefined, '/board/%252E%252E'],
  ])('board %j thread %j goes to %s', (board, thread, route) => {
    expect(boardLinkRoute(board, thread)).toBe(route);
  });

  it('previews a post with its decoded subject, a 220-character plain snippet and its reply count', () => {
    const com = `<span class="quote">&gt;yes</span><br>${'é'.repeat(300)}`;
    const preview = quotePreviewOf({ no: 5, sub: 'A &amp; B', name: 'Anon', id: 'abc', com, time: 10 }, 3);
    expect(preview).toMatchObject({ postId: 5, subject: 'A & B', name: 'Anon', posterId: 'abc', time: 10, replyCount: 3 });
    expect(preview.snippet.startsWith('>yes')).toBe(true);
    expect(Array.from(preview.snippet)).toHaveLength(220);
    expect(quotePreviewOf({ no: 6 }, 0)).toMatchObject({ postId: 6, subject: '', snippet: '', posterId: undefined, replyCount: 0 });
  });
});
