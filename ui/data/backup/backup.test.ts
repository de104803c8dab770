import { describe, expect, it } from 'vitest';
import { fixtureThread } from '../../test/fixtureThreads';
import { toArchivedPost } from '../library';
import { commentToMarkdown, exportThreadJson, exportThreadMarkdown, fileSlug } from './backup';
import { apiConfig } from '../api';

describe('Markdown export', () => {
  it('writes heading, board line and one block per post; it ends with one line feed', () => {
    const md = exportThreadMarkdown(
      [
        { no: 10, resto: 0, sub: 'Cats &amp; &quot;dogs&quot;', name: 'Anonymous', trip: '!abc', time: 1_704_458_096, id: 'Zq8x', com: 'hello', tim: 1700, ext: '.png', filename: 'cat' },
        { no: 11, resto: 10, com: '<b></b>' },
        { no: 12, resto: 10, name: '', tim: 1800, ext: '' },
        { no: 13, resto: 10, tim: 1900, ext: '.webm' },
      ],
      'g',
      10,
    );
    expect(md.split('\n')).toEqual([
      '# Cats & "dogs"',
      '**Board:** /g/ | **Thread:** 10 | **Posts:** 4',
      '',
      '---',
      '**Anonymous** !abc No.10 2024-01-05T12:34:56.000Z',
      'ID: Zq8x',
      '',
      'hello',
      '',
      `![cat](${apiConfig.fullMediaUrl('g', 1700, '.png')})`,
      '',
      '---',
      '**Anonymous**  No.11 ',
      '',
      '',
      '',
      '---',
      '****  No.12 ',
      '',
      '',
      '---',
      '**Anonymous**  No.13 ',
      '',
      '',
      `![1900](${apiConfig.fullMediaUrl('g', 1900, '.webm')})`,
      '',
    ]);
    expect(md.endsWith('\n') && !md.endsWith('\n\n\n')).toBe(true);
  });

  it('joins lines with line feeds only, whatever the posts carry', () => {
    const md = exportThreadMarkdown([{ no: 1, sub: 'a\r\nb', name: 'x\ry', com: 'one<br>\r\ntwo\r\n' }], 'g', 1);
    expect(md).not.toContain('\r');
    expect(md).toContain('\n\none\ntwo\n\n');
  });

  it('an empty thread gives three lines with the thread-number title', () => {
    expect(exportThreadMarkdown([], 'g', 77)).toBe('# Thread No.77\n**Board:** /g/ | **Thread:** 77 | **Posts:** 0\n');
  });

  it('a post with an out-of-range time is still written, without the time', () => {
    const md = exportThreadMarkdown([{ no: 1, time: 9e15 }, { no: 2, time: Number.NaN }], 'g', 1);
    expect(md).toContain('**Anonymous**  No.1 \n');
    expect(md).toContain('**Anonymous**  No.2 \n');
  });

  it.each([
    ['quote, greentext and spoiler lines', '<a href="#p123" class="quotelink">&gt;&gt;123</a><br><span class="quote">&gt;be me</span><br><s>secret</s>', '>>123\n> be me\n||secret||'],
    ['upper-case tags and self-closing breaks', '<A CLASS="quotelink" href="#p9">&gt;&gt;9</A><BR/>x<s>a</S>', '>>9\nx||a||'],
    ['a spoiler across a line break loses its markers', '<s>one<br>two</s>', 'one\ntwo'],
    ['cross-board links and dead links become plain text', '<a href="/a/" class="quotelink">&gt;&gt;&gt;/a/</a> <span class="deadlink">&gt;&gt;5</span>', '>>>/a/ >>5'],
    ['wbr is dropped and entities decoded once', 'long<wbr>word &amp;gt; &#039;q&#39; &lt;b&gt;', "longword &gt; 'q' <b>"],
    [
      'greentext holding a quote link keeps both',
      '<span class="quote">&gt;Read the sticky: <a href="/g/thread/76759434#p76759434" class="quotelink" style="">&gt;&gt;76759434</a></span>',
      '> Read the sticky: >>76759434',
    ],
    ['greentext holding a spoiler that holds a quote link', '<span class="quote"><s><a href="#p3" class="quotelink">&gt;&gt;3</a><wbr></s></span>', '||>>3||'],
    ['nested bold, underline and a red ban note lose their tags', '<b><u>NOT</u></b><br><b style="color: red;">(USER WAS BANNED FOR THIS POST)</b>', 'NOT\n(USER WAS BANNED FOR THIS POST)'],
    ['a catalog link keeps its text', '<a href="/g/catalog" class="quotelink">&gt;&gt;&gt;/g/catalog</a>', '>>>/g/catalog'],
    ['an empty outside anchor gives its address', 'see <a href="https://www.4chan.org/rules?a=1&amp;b=2" target="_blank"></a> now', 'see https://www.4chan.org/rules?a=1&b=2 now'],
    ['a line end right after a break belongs to it; no carriage return is left', 'a<br>\r\nb<br>\r\n<br>\r\nc\r\nd\re', 'a\nb\n\nc\nd\ne'],
    [
      'an EXIF table gives one line per row, the dead "Click here" line dropped',
      'photo<br><br><span class="abbr">[EXIF data available. Click <a href="javascript:void(0)" onclick="toggle(\'exif1\')">here</a> to show/hide.]</span><br>' +
        '<table class="exif" id="exif1"><tr><td colspan="2"><b>Camera-Specific Properties:</b></td></tr><tr><td>Equipment Make</td><td>Canon &amp; co</td></tr></table>',
      'photo\n\nCamera-Specific Properties:\nEquipment Make: Canon & co',
    ],
  ])('%s', (_name, html, expected) => {
    expect(commentToMarkdown(html)).toBe(expected);
  });

  it('converts every markup form of the showcase thread to plain text', () => {
    const posts = fixtureThread('showcase');
    const md = exportThreadMarkdown(posts.map(toArchivedPost), 'g', posts[0].no);
    expect(md).toContain(`>>${posts[0].no}\na quote of the opening post`);
    expect(md).toContain('> greentext line\nand a plain line');
    expect(md).toContain('before ||a spoiler|| after, and an empty one: ||||');
    expect(md).toContain('for (int i = 0; i < 3; i++) {\n    puts("x");\n}');
    expect(md).toContain(`entities: "quoted" 'single' & <tag>`);
    expect(md).toMatch(/>>>\/\w+\/\d+ a post on another board/);
    expect(md).toContain('> Read the sticky: >>');
    expect(md).toContain('Equipment Make: Canon\nCamera Model: Canon EOS 80D');
    expect(md).toContain('Rules: https://example.com/rules (an anchor without text)');
    expect(md).toContain('First line\nsecond line\n> third, green\nfourth line');
    expect(md).not.toMatch(/<\/?(a|span|s|b|pre|br|u|font|table|tr|td)\b|\b(class|href|style|onclick)=|\r|Click here/i);
  });
});

describe('JSON export', () => {
  it('writes boardId, threadNo, exportedAt and the posts as given, indented by two, no trailing line feed', () => {
    const posts = [toArchivedPost({ no: 5, resto: 0, com: 'a "q" \\ é', md5: 'dropped', tim: undefined }), toArchivedPost({ no: 6, resto: 5 })];
    const json = exportThreadJson(posts, 'g', 5);
    const parsed = JSON.parse(json);
    expect(Object.keys(parsed)).toEqual(['boardId', 'threadNo', 'exportedAt', 'posts']);
    expect(parsed.exportedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(parsed.posts).toEqual([{ no: 5, resto: 0, com: 'a "q" \\ é' }, { no: 6, resto: 5 }]);
    expect(json).toContain('\n  "posts": [\n    {\n      "no": 5,');
    expect(json).toContain('é');
    expect(json.endsWith('}')).toBe(true);
    expect(exportThreadJson([], 'g', 5)).toContain('"posts": []');
  });
});

describe('file slugs', () => {
  it.each([
    ['  My Cats! 2024 ', 'my-cats-2024'],
    ['!!!', '-'],
    ['Ünïcode', '-n-code'],
    ['   ', 'collection'],
    ['keep_this-one', 'keep_this-one'],
  ])('%j -> %j', (name, slug) => {
    expect(fileSlug(name, 'collection')).toBe(slug);
  });
});
