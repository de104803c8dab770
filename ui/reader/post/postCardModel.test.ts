import { describe, expect, it } from 'vitest';
import type { FilterRule } from '../../data/filters';
import { decodeSubject, filterTypeLabel, idChipColors, mediaCaption, nameTone, posterId, reasonChips, shortenPattern } from './postCardModel';

const rule = (type: string, pattern: string, id = pattern): FilterRule => ({ id, enabled: true, type: type as FilterRule['type'], action: 'highlight', pattern });

describe('post card model', () => {
  it.each([
    ['1a2b3cXY', { color: '#1a2b3c', backgroundColor: '#1a2b3c22' }],
    ['ABCDEF12', { color: '#ABCDEF', backgroundColor: '#ABCDEF22' }],
    ['1a2b3g00', null],
    ['ab+/cdef', null],
    ['abc', null],
    ['red;background:url(x)', null],
  ])('ID %s gets colours %j', (id, colors) => {
    expect(idChipColors(id)).toEqual(colors);
  });

  it.each([
    [{ no: 1 }, undefined],
    [{ no: 1, id: '' }, undefined],
    [{ no: 1, id: ' ' }, undefined],
    [{ no: 1, id: 7 as unknown as string }, undefined],
    [{ no: 1, id: 'Ab12' }, 'Ab12'],
  ])('poster ID of %j is %s', (post, id) => {
    expect(posterId(post)).toBe(id);
  });

  it.each([
    ['Anonymous', 'mod', 'mod'],
    ['Anonymous', 'admin', 'admin'],
    ['Anonymous', undefined, 'anonymous'],
    ['Bob', undefined, 'named'],
    ['Bob', 'janitor', 'named'],
  ])('name %s with capcode %s is %s', (name, capcode, tone) => {
    expect(nameTone(name, capcode)).toBe(tone);
  });

  it('decodes the subject entities in order, leaving &apos; alone', () => {
    expect(decodeSubject('&lt;b&gt; &quot;x&quot; &amp;amp; &#039;a&#39; &apos;')).toBe(`<b> "x" &amp; 'a' &apos;`);
  });

  it.each([
    ['short', 'short'],
    ['  eighteen chars ok  ', 'eighteen chars ok'],
    ['exactly-18-chars!!', 'exactly-18-chars!!'],
    ['nineteen characters', 'nineteen charac...'],
    ['😀'.repeat(20), `${'😀'.repeat(15)}...`],
    [`${'a'.repeat(14)}😀😀😀😀😀`, `${'a'.repeat(14)}😀...`],
  ])('shortens %s to %s, never inside a character', (pattern, shown) => {
    expect(shortenPattern(pattern)).toBe(shown);
    expect(shortenPattern(pattern)).not.toMatch(/[\ud800-\udbff](?![\udc00-\udfff])/);
  });

  it('shows three reason chips and the count of the rest', () => {
    const rules = ['keyword', 'regex', 'userId', 'tripcode', 'country'].map((t, i) => rule(t, `p${i}`));
    expect(reasonChips(rules)).toEqual({
      chips: [
        { key: 'p0-0', text: 'Keyword: p0', title: 'Highlight match: p0' },
        { key: 'p1-1', text: 'Regex: p1', title: 'Highlight match: p1' },
        { key: 'p2-2', text: 'ID: p2', title: 'Highlight match: p2' },
      ],
      more: 2,
    });
    expect(['tripcode', 'country', 'imageHash', 'other'].map(filterTypeLabel)).toEqual(['Trip', 'Country', 'MD5', 'Filter']);
  });

  it.each([
    [{ filename: 'cat', ext: '.jpg', fsize: 2048 }, 'cat.jpg (2.0 KB)'],
    [{ filename: 'cat', ext: '.jpg', w: 10, h: 20 }, 'cat.jpg (10x20)'],
    [{ filename: 'cat', ext: '.jpg', fsize: 10, w: 10, h: 20 }, 'cat.jpg (10 B, 10x20)'],
    [{ filename: 'cat', ext: '.jpg', w: 10 }, 'cat.jpg'],
  ])('captions %j as %s', (fields, caption) => {
    expect(mediaCaption({ no: 1, ...fields })).toBe(caption);
  });
});
