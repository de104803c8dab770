import { describe, expect, it } from 'vitest';
import type { Post } from '../api';
import { firstChars, threadTitle } from '../thread';
import { bookmarkFor } from './bookmarksStore';
import { hiddenPostSnippet } from './hiddenPostsStore';
import { historyEntryFor } from './historyStore';

const long = (n: number) => Array.from({ length: n }, (_, i) => String.fromCharCode(97 + (i % 26))).join('');

describe('snippet lengths', () => {
  const comment: Post = { no: 7, com: `<b>${long(150)}</b>` };
  it.each([
    ['thread titles: 60 characters of the comment', threadTitle(comment), 60],
    ['history titles', historyEntryFor('g', 7, [comment]).title, 60],
    ['hidden-post snippets: 80', hiddenPostSnippet(comment), 80],
    ['bookmark snippets: 100', bookmarkFor('g', comment).postSnippet, 100],
  ])('%s', (_name, text, n) => {
    expect(text).toBe(long(n));
  });

  it('counts characters, so a cut never splits an astral character', () => {
    const cats = '\u{1F431}'.repeat(70);
    expect(firstChars(cats, 60)).toBe('\u{1F431}'.repeat(60));
    expect(threadTitle({ no: 1, com: cats })).toBe('\u{1F431}'.repeat(60));
  });

  it('uses the decoded subject whole when there is one, and plain comment text otherwise', () => {
    expect(threadTitle({ no: 1, sub: `${long(70)} &amp;`, com: 'ignored' })).toBe(`${long(70)} &`);
    expect(threadTitle({ no: 1, com: '&gt;quote<br>next' })).toBe('>quote\nnext');
    expect(threadTitle({ no: 1 })).toBe('');
    expect(hiddenPostSnippet({ no: 1 })).toBe('');
  });
});
