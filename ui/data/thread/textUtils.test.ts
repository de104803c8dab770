import { describe, expect, it } from 'vitest';
import { decodeEntities, formatBytes, formatRelativeTime, htmlToText, makeId, truncate } from './textUtils';

describe('decodeEntities', () => {
  const cases: [string | undefined, string][] = [
    [undefined, ''],
    ['Cats &amp; dogs', 'Cats & dogs'],
    ['&lt;b&gt; &quot;q&quot; &#039;a&#39; &apos;', '<b> "q" \'a\' \''],
    ['&amp;#039;', "'"],
    ['&amp;gt;', '&gt;'],
    ['&nbsp;&#62;', '&nbsp;&#62;'],
  ];
  it.each(cases)('%j -> %j', (input, expected) => {
    expect(decodeEntities(input)).toBe(expected);
  });
});

describe('htmlToText', () => {
  const cases: [string | undefined, string][] = [
    [undefined, ''],
    ['a<br/>b<wbr>c', 'a\nbc'],
    ['a<BR >b<br / >c<WBR/>d', 'a\nb\ncd'],
    ['<a href="#p1" class="quotelink">&gt;&gt;1</a><br><span class="quote">&gt;green</span>', '>>1\n>green'],
    ['<b></b><i></i>', ''],
    ['  <p> spaced </p>  ', 'spaced'],
    ['1 &lt; 2 &amp;&amp; 3 > 2', '1 < 2 && 3 > 2'],
    ['a < b', 'a < b'],
    [
      '<span class="quote">&gt;Read the sticky: <a href="/g/thread/76759434#p76759434" class="quotelink" style="">&gt;&gt;76759434</a></span>',
      '>Read the sticky: >>76759434',
    ],
    ['<span class="quote"><s><a href="#p3" class="quotelink">&gt;&gt;3</a><wbr></s></span> <b style="color: red;">(BANNED)</b>', '>>3 (BANNED)'],
    ['a<br>\r\nb<br>\r\n<br>\r\nc\r\nd', 'a\nb\n\nc\nd'],
    [
      'photo<br><br><span class="abbr">[EXIF data available. Click <a href="javascript:void(0)" onclick="toggle(\'exif1\')">here</a> to show/hide.]</span><br>' +
        '<table class="exif" id="exif1"><tr><td colspan="2"><b>Camera-Specific Properties:</b></td></tr><tr><td colspan="2"><b></b></td></tr>' +
        '<tr><td>Equipment Make</td><td>Canon</td></tr><tr><td>F-Number</td><td>f/5.6</td></tr></table>after',
      'photo\n\nCamera-Specific Properties:\nEquipment Make: Canon\nF-Number: f/5.6\nafter',
    ],
    ['<span class="abbr">Comment too long.</span> rest', 'Comment too long. rest'],
  ];
  it.each(cases)('%j -> %j', (input, expected) => {
    expect(htmlToText(input)).toBe(expected);
  });

  // Inputs that a pattern search would take quadratic time over (measured in bench/reader/comment-parse.mjs).
  it.each<[string, string, string]>([
    ['"<" without a ">"', '<'.repeat(60000), '<'.repeat(60000)],
    ['unclosed tables and notes', '<table><span class="abbr">x'.repeat(30000), 'x'.repeat(30000)],
    ['notes closed once at the end', '<span class="abbr">x'.repeat(60000) + '</span>', 'x'.repeat(60000)],
  ])('reads %s', (_name, html, expected) => {
    expect(htmlToText(html)).toBe(expected);
  });
});

describe('truncate', () => {
  it('keeps short text and cuts long text to n characters with an ellipsis', () => {
    expect(truncate('0123456789', 10)).toBe('0123456789');
    expect(truncate('0123456789', 5)).toBe('0123…');
    expect(truncate('0123456789', 5)).toHaveLength(5);
  });

  it('counts and cuts whole characters, never half of an emoji', () => {
    const cats = '\u{1F431}'.repeat(6);
    expect(truncate(cats, 6)).toBe(cats);
    expect(truncate(cats, 4)).toBe('\u{1F431}'.repeat(3) + '…');
    expect(truncate(`ab${'\u{1F431}'}cd`, 3)).toBe(`ab…`);
    expect(truncate(`a${'\u{1F431}'}bcd`, 3)).toBe(`a${'\u{1F431}'}…`);
  });
});

describe('formatRelativeTime', () => {
  const now = new Date(2024, 5, 15, 12, 0, 0).getTime();
  const ago = (ms: number) => (now - ms) / 1000;
  const cases: [string, number, string][] = [
    ['in the future', ago(-60_000), 'just now'],
    ['59 s', ago(59_000), 'just now'],
    ['59 min', ago(59 * 60_000), '59m ago'],
    ['23 h', ago(23 * 3_600_000), '23h ago'],
    ['25 h', ago(25 * 3_600_000), '1d ago'],
    ['7 days, this year', ago(7 * 86_400_000), 'Jun 8'],
    ['last year', new Date(2023, 11, 24).getTime() / 1000, 'Dec 24, 2023'],
  ];
  it.each(cases)('%s', (_name, t, expected) => {
    expect(formatRelativeTime(t, now)).toBe(expected);
  });
});

describe('formatBytes', () => {
  const cases: [number, string][] = [
    [0, '0 B'], [1023, '1023 B'], [1024, '1.0 KB'], [1_572_864, '1.5 MB'], [5 * 1024 ** 3, '5120.0 MB'],
  ];
  it.each(cases)('%d -> %s', (n, expected) => {
    expect(formatBytes(n)).toBe(expected);
  });
});

describe('makeId', () => {
  it('is the time in base 36 followed by 6 base-36 characters', () => {
    const id = makeId(1_700_000_000_000);
    expect(id.startsWith((1_700_000_000_000).toString(36))).toBe(true);
    expect(id.slice(-6)).toMatch(/^[0-9a-z]{6}$/);
    expect(makeId()).not.toBe(makeId());
  });
});
