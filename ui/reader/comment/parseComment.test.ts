import { describe, expect, it } from 'vitest';
import { classifyRichLink, LONG_COMMENT_CHARS, LONG_COMMENT_SEGMENTS, parseBoardReference, parseComment, parseCommentStart, type CommentSegment } from './parseComment';

const t = (content: string, style?: 'greentext' | 'bold' | 'italic'): CommentSegment =>
  style ? { type: 'text', content, style } : { type: 'text', content };
const nl: CommentSegment = { type: 'newline' };
const q = (postId: number): CommentSegment => ({ type: 'quotelink', postId });

describe('parseComment', () => {
  it.each<[string, string | null | undefined, CommentSegment[]]>([
    ['absent', undefined, []],
    ['empty', '', []],
    ['plain text, split at line breaks', 'a\nb\r\n\nc\n', [t('a'), nl, t('b'), nl, nl, t('c'), nl]],
    ['a lone carriage return is no break', 'a\rb', [t('a\rb')]],
    ['"<" with no ">" after it', 'one < two', [t('one '), t('< two')]],
    ['br forms, upper case included', 'a<br>b<BR/>c<br  />d<Br>', [t('a'), nl, t('b'), nl, t('c'), nl, t('d'), nl]],
    ['wbr gives nothing', 'ab<wbr>cd', [t('ab'), t('cd')]],
    [
      'quote link, br, greentext',
      '<a href="#p123" class="quotelink">&gt;&gt;123</a><br><span class="quote">&gt;be me</span>',
      [q(123), nl, t('>be me', 'greentext')],
    ],
    ['quote link without its end tag keeps its quote text', '<a href="#p123" class="quotelink">&gt;&gt;123 more', [q(123), t('>>123 more')]],
    ['names, values and closing tags ignore case (an upper-case </A> now ends the anchor)', '<A HREF="#P7" CLASS="QuoteLink">&gt;&gt;7</A>', [q(7)]],
    ['attributes in another order still make a quote link (was: no quote link)', '<a class="quotelink" href="#p1">&gt;&gt;1</a>', [q(1)]],
    ['a further attribute still makes a quote link (was: no quote link)', '<a href="#p1" class="quotelink" onmouseover="x()">&gt;&gt;1</a>', [q(1)]],
    ['unquoted and single-quoted attributes make a quote link (was: no quote link)', "<a href=#p1 class=quotelink>&gt;&gt;1</a><a href='#p2' class='quotelink'>&gt;&gt;2</a>", [q(1), q(2)]],
    ['a class list holding quotelink makes a quote link', '<a href="#p3" class="quotelink hover">&gt;&gt;3</a>', [q(3)]],
    [
      'a post number beyond safe integers stays text',
      '<a href="#p99999999999999999999" class="quotelink">&gt;&gt;99999999999999999999</a>',
      [t('>>99999999999999999999')],
    ],
    [
      'cross link to a post',
      '<a href="/g/thread/123#p456" class="quotelink">&gt;&gt;456</a>',
      [{ type: 'crosslink', board: 'g', threadId: '123', postId: '456' }],
    ],
    [
      'cross link on the full host',
      '<a href="//boards.4chan.org/tv/thread/9" class="quotelink">&gt;&gt;&gt;/tv/9</a>',
      [{ type: 'crosslink', board: 'tv', threadId: '9' }],
    ],
    ['cross link to a board', '<a href="/g" class="quotelink">&gt;&gt;&gt;/g/</a>', [{ type: 'crosslink', board: 'g' }]],
    ['a board link ending in a slash is a cross link (was: text)', '<a href="//boards.4chan.org/g/" class="quotelink">&gt;&gt;&gt;/g/</a>', [{ type: 'crosslink', board: 'g' }]],
    [
      'a catalog search is a cross link to its board that shows its own text (was: text)',
      '<a href="/g/catalog#s=x" class="quotelink">&gt;&gt;&gt;/g/x</a>',
      [{ type: 'crosslink', board: 'g', display: '>>>/g/x' }],
    ],
    [
      'outside link: entities decoded, wbr dropped from its text',
      '<a href="http://example.org/?a=1&amp;b=2" target="_blank">http://example.org/<wbr>?a=1&amp;b=2</a>',
      [{ type: 'link', url: 'http://example.org/?a=1&b=2', display: 'http://example.org/?a=1&b=2' }],
    ],
    [
      'outside link without its end tag shows its address, then its text',
      '<a href="https://example.com/x">shown',
      [{ type: 'link', url: 'https://example.com/x', display: 'https://example.com/x' }, t('shown')],
    ],
    [
      'rich link',
      '<a href="https://github.com/a/b">github.com/a/b</a>',
      [{ type: 'richlink', richLink: { url: 'https://github.com/a/b', type: { kind: 'service', service: 'GitHub' } } }],
    ],
    ['javascript: anchor is dropped, its text kept', '<a href="javascript:alert(1)">click</a>', [t('click')]],
    ['data: anchor is dropped, its text kept', '<a href="data:text/html,x">x</a>', [t('x')]],
    ['empty greentext gives nothing', '<span class="quote"></span>', []],
    ['greentext that never closes is read on as text', '<span class="quote">&gt;a<br>b', [t('>a'), nl, t('b')]],
    ['markup inside greentext is read, not shown (was: kept as characters)', '<span class="quote">&gt;a<wbr>b</span>', [t('>a', 'greentext'), t('b', 'greentext')]],
    ['dead link with a number', '<span class="deadlink">&gt;&gt;42</span>', [{ type: 'quotelink', postId: 42, isDead: true }]],
    ['dead link to a board reference is text', '<span class="deadlink">&gt;&gt;&gt;/g/x</span>', [t('>>>/g/x')]],
    ['dead link beyond safe integers is text', '<span class="deadlink">&gt;&gt;123456789012345678</span>', [t('>>123456789012345678')]],
    ['a br tag in a spoiler is a line break of its text (was: kept as characters)', '<s>a<br>b</s>', [{ type: 'spoiler', content: 'a\nb' }]],
    ['empty spoiler', '<s></s>', [{ type: 'spoiler', content: '' }]],
    ['an upper-case spoiler finds its upper-case closing tag (was: dropped, read as text)', '<S>x</S>', [{ type: 'spoiler', content: 'x' }]],
    [
      'prettyprint: br becomes a break, other tags go',
      '<pre class="prettyprint">a &lt; b<br><span class="kwd">int</span> x;</pre>',
      [{ type: 'code', content: 'a < b\nint x;' }],
    ],
    ['sjis drops other tags, keeping their text (was: kept as written)', '<span class="sjis">(o o)<br><i>x</i></span>', [{ type: 'code', content: '(o o)\nx', art: true }]],
    ['bold and strong', '<b>a</b><strong>b</strong>', [t('a', 'bold'), t('b', 'bold')]],
    ['italic and em', '<i>a</i> <em>b</em>', [t('a', 'italic'), t(' '), t('b', 'italic')]],
    ['elements nest (was: the first closing tag ended the outer one)', '<b>a<b>b</b>c</b>', [t('a', 'bold'), t('b', 'bold'), t('c', 'bold')]],
    ['bold that never closes is read on', '<b>a<br>b', [t('a'), nl, t('b')]],
    ['u and font are dropped, their text kept', '<u>a</u> <font color="red">b</font>', [t('a'), t(' '), t('b')]],
    ['script element: tags dropped, its text is just text', '<script>alert(1)</script>ok', [t('alert(1)'), t('ok')]],
    ['markup written with entities stays text', '&lt;b&gt;x&lt;/b&gt;', [t('<b>x</b>')]],
    ['double-encoded entities are decoded once', '&amp;lt;b&amp;gt;', [t('&lt;b&gt;')]],
    ['doubled brackets', '<<b>>x<</b>>', [t('>x'), t('>')]],
  ])('%s', (_name, html, expected) => {
    expect(parseComment(html)).toEqual(expected);
  });

  // Comments as the boards really write them: nested markup, anchors with more
  // attributes, EXIF tables, line ends after breaks.
  const green = (content: string, more: Partial<Extract<CommentSegment, { type: 'text' }>> = {}): CommentSegment => ({ type: 'text', content, style: 'greentext', ...more });
  const exifHtml =
    'photo<br><br><span class="abbr">[EXIF data available. Click <a href="javascript:void(0)" onclick="toggle(\'exif1\')">here</a> to show/hide.]</span><br>' +
    '<table class="exif" id="exif1"><tr><td colspan="2"><b>Camera-Specific Properties:</b></td></tr><tr><td colspan="2"><b></b></td></tr>' +
    '<tr><td>Equipment Make</td><td>Canon</td></tr><tr><td>Exposure Time</td><td>1/200 sec</td></tr><tr><td>F-Number</td><td>f/5.6</td></tr></table>';
  it.each<[string, string, CommentSegment[]]>([
    [
      'greentext holding a cross-thread quote link',
      '<span class="quote">&gt;Read the sticky: <a href="/g/thread/76759434#p76759434" class="quotelink">&gt;&gt;76759434</a></span>',
      [green('>Read the sticky: '), { type: 'crosslink', board: 'g', threadId: '76759434', postId: '76759434' }],
    ],
    [
      'greentext holding a quote link, text on both sides',
      '<span class="quote">&gt;see <a href="#p5" class="quotelink">&gt;&gt;5</a> again</span> after',
      [green('>see '), q(5), green(' again'), t(' after')],
    ],
    [
      'greentext holding a spoiler that holds a quote link and a wbr',
      '<span class="quote"><s><a href="#p333863078" class="quotelink">&gt;&gt;333863078</a><wbr></s></span>',
      [{ type: 'spoiler', content: '>>333863078' }],
    ],
    ['bold holding underline', '<b><u>NOT</u></b>', [t('NOT', 'bold')]],
    [
      'a red bold ban note keeps its tone, not its style attribute',
      '<br><br><b style="color: red;">(USER WAS BANNED FOR THIS POST)</b>',
      [nl, nl, { type: 'text', content: '(USER WAS BANNED FOR THIS POST)', style: 'bold', tone: 'alert' }],
    ],
    ['strong coloured red without spaces', '<strong style="COLOR:Red">x</strong>', [{ type: 'text', content: 'x', style: 'bold', tone: 'alert' }]],
    ['bold inside greentext carries both', '<span class="quote">&gt;a <b>b</b></span>', [green('>a '), { type: 'text', content: 'b', style: 'bold', outer: ['greentext'] }]],
    ['unknown tags inside greentext are dropped at any depth', '<span class="quote">&gt;<font color="red"><u>x</u></font> y</span>', [green('>'), green('x'), green(' y')]],
    ['an unknown span inside greentext does not end it', '<span class="quote">&gt;a <span class="fortune">b</span> c</span> d', [green('>a '), green('b'), green(' c'), t(' d')]],
    ['a dead link inside greentext', '<span class="quote">&gt;<span class="deadlink">&gt;&gt;5</span> gone</span>', [green('>'), { type: 'quotelink', postId: 5, isDead: true }, green(' gone')]],
    ['an unclosed tag inside greentext is dropped', '<span class="quote">&gt;a<b>b</span>c', [green('>a'), green('b'), t('c')]],
    ['a closing tag ends the elements opened inside it', '<b>a<i>b</b>c</i>', [t('a', 'bold'), { type: 'text', content: 'b', style: 'italic', outer: ['bold'] }, t('c')]],
    ['stray closing tags are dropped', 'a</b></span></a>b', [t('a'), t('b')]],
    [
      'a catalog link shows its text and opens its board',
      '<a href="/g/catalog" class="quotelink">&gt;&gt;&gt;/g/catalog</a>',
      [{ type: 'crosslink', board: 'g', display: '>>>/g/catalog' }],
    ],
    [
      'an outside link whose text holds tags shows the text alone',
      '<a href="https://example.com/docs" target="_blank" rel="nofollow"><b>the</b> docs<wbr>page</a>',
      [{ type: 'link', url: 'https://example.com/docs', display: 'the docspage' }],
    ],
    [
      'a cross link with a style attribute on another host of the boards',
      '<a href="//boards.4channel.org/wsg/thread/3849481#p3849481" class="quotelink" style="">&gt;&gt;&gt;/wsg/3849481</a>',
      [{ type: 'crosslink', board: 'wsg', threadId: '3849481', postId: '3849481' }],
    ],
    [
      'an anchor of class quotelink to an outside address is an outside link (was: dropped)',
      '<a href="https://example.com/page" class="quotelink" target="_blank">example.com/page</a>',
      [{ type: 'link', url: 'https://example.com/page', display: 'example.com/page' }],
    ],
    [
      'an outside address ending like a board is no cross link',
      '<a href="https://example.com/g/" class="quotelink">x</a>',
      [{ type: 'link', url: 'https://example.com/g/', display: 'x' }],
    ],
    ['a cross link in upper case (was: board "123")', '<a href="/g/THREAD/123" class="quotelink">&gt;&gt;&gt;/g/123</a>', [{ type: 'crosslink', board: 'g', threadId: '123' }]],
    ['a quote link in upper case', '<a href="#P456" class="quotelink">&gt;&gt;456</a>', [q(456)]],
    ['an upper-case board is the same board', '<a href="/G/thread/1#P2" class="quotelink">x</a>', [{ type: 'crosslink', board: 'g', threadId: '1', postId: '2' }]],
    ['an empty outside anchor shows its address', '<a href="https://www.4chan.org/rules"></a>', [{ type: 'link', url: 'https://www.4chan.org/rules', display: 'https://www.4chan.org/rules' }]],
    [
      'an EXIF table becomes rows, the dead "Click here" line dropped',
      exifHtml,
      [t('photo'), nl, nl, { type: 'table', exif: true, rows: [['Camera-Specific Properties:'], ['Equipment Make', 'Canon'], ['Exposure Time', '1/200 sec'], ['F-Number', 'f/5.6']] }],
    ],
    ['a table without its closing tag is read on as text', '<table><tr><td>a</td></tr>b', [t('a'), t('b')]],
    ['a line end right after a break belongs to it', 'a<br>\r\nb<br>\n<br>\r\n<span class="quote">&gt;c</span>\r\nd', [t('a'), nl, t('b'), nl, nl, green('>c'), nl, t('d')]],
  ])('%s', (_name, html, expected) => {
    expect(parseComment(html)).toEqual(expected);
  });

  it('stays linear on tens of thousands of unclosed tags', () => {
    const forms = ['<b>', '<i>', '<s>', '<span class="quote">', '<a href="#p1" class="quotelink">', '<pre class="prettyprint">', 'x'];
    const html = Array.from({ length: 60000 }, (_, i) => forms[i % forms.length]).join('');
    const started = performance.now();
    const segments = parseComment(html);
    const elapsed = performance.now() - started;
    // Every unclosed element is read on as text; the quote links still count.
    expect(segments.filter((s) => s.type === 'quotelink')).toHaveLength(html.split('quotelink').length - 1);
    // A quadratic scan needs seconds here; a linear one a few milliseconds.
    expect(elapsed).toBeLessThan(1000);
  });

  // Inputs that a scan with backward or repeated searches would take quadratic time over (their cost is
  // measured in bench/reader/comment-parse.mjs); here, what they give.
  it.each<[string, string, (segments: CommentSegment[]) => boolean]>([
    ['nested greentext spans, all closed at the end', '<span class="quote">x'.repeat(60000) + '</span>'.repeat(60000) + 'y', (s) => s.length === 60001 && s.at(-1)?.type === 'text' && !('style' in s.at(-1)!)],
    ['bold tags closed once at the end', '<b>x'.repeat(60000) + '</b>', (s) => s.length === 60000 && s.every((x) => x.type === 'text' && x.style === 'bold')],
    ['unclosed spoilers, tables, dead links and EXIF notes', '<s><table><span class="deadlink"><span class="abbr">x'.repeat(15000), (s) => s.length === 15000],
    ['EXIF notes closed once at the end', '<span class="abbr">x'.repeat(60000) + '</span>', (s) => s.length === 60000],
    ['spans opened with no closing tag after them', '</span>' + '<span>x'.repeat(60000), (s) => s.length === 60000],
    ['"<" without a ">"', '<'.repeat(60000), (s) => s.length === 1],
  ])('reads %s', (_name, html, check) => {
    expect(check(parseComment(html))).toBe(true);
  });

  it('gives the same segments whichever closing tags were looked up before', () => {
    // The remembered positions must never skip a closing tag that a later element needs.
    const html = '<b>x<i>y</i>z</b><b>w</b><i>v</i><s>s</s><b>never';
    expect(parseComment(html)).toEqual([
      t('x', 'bold'),
      { type: 'text', content: 'y', style: 'italic', outer: ['bold'] },
      t('z', 'bold'),
      t('w', 'bold'),
      t('v', 'italic'),
      { type: 'spoiler', content: 's' },
      t('never'),
    ]);
  });
});

describe('parseBoardReference', () => {
  it.each([
    ['/g/thread/123#p456', { board: 'g', threadId: '123', postId: '456' }],
    ['/g/thread/123', { board: 'g', threadId: '123' }],
    ['https://boards.4chan.org/vg/thread/1#p2', { board: 'vg', threadId: '1', postId: '2' }],
    ['/g', { board: 'g' }],
    ['/3/thread/5', { board: '3', threadId: '5' }],
    ['/g/THREAD/123#P4', { board: 'g', threadId: '123', postId: '4' }],
    ['//boards.4channel.org/wsg/thread/3849481#p3849481', { board: 'wsg', threadId: '3849481', postId: '3849481' }],
    ['/thread/123', null],
    ['/g/', { board: 'g' }],
    ['/g/catalog', { board: 'g', catalog: true }],
    ['/g/catalog#s=x', { board: 'g', catalog: true }],
    ['/g/thread/123/slug', null],
    ['https://example.com/g/thread/1', null],
    ['//example.com/g/', null],
  ])('%s', (href, expected) => {
    expect(parseBoardReference(href)).toEqual(expected);
  });
});

describe('classifyRichLink', () => {
  const id = 'dQw4w9WgXcQ';
  it.each([
    [`https://www.youtube.com/watch?v=${id}`, { kind: 'youtube', videoId: id }],
    [`https://www.youtube.com/watch?feature=shared&v=${id}`, { kind: 'youtube', videoId: id }],
    [`https://www.youtube.com/watch?v=short&v=${id}&t=1`, { kind: 'youtube', videoId: id }],
    [`https://www.youtube.com/watch?v=${id}xyz`, { kind: 'youtube', videoId: id }],
    [`https://youtu.be/${id}?t=3`, { kind: 'youtube', videoId: id }],
    [`https://www.youtube.com/shorts/${id}`, { kind: 'youtube', videoId: id }],
    [`https://www.youtube.com/embed/${id}`, { kind: 'youtube', videoId: id }],
    [`https://www.youtube.com/live/${id}`, { kind: 'youtube', videoId: id }],
    ['https://www.youtube.com/watch?v=tooshort', { kind: 'other' }],
    ['https://YOUTUBE.com/watch?v=dQw4w9WgXcQ', { kind: 'other' }],
    ['https://twitter.com/some_one/status/123', { kind: 'twitter', tweetId: '123' }],
    ['https://x.com/a/status/9', { kind: 'twitter', tweetId: '9' }],
    ['https://fxtwitter.com/a/status/9', { kind: 'twitter', tweetId: '9' }],
    ['https://vxtwitter.com/a/status/9', { kind: 'twitter', tweetId: '9' }],
    ['https://fixupx.com/a/status/9', { kind: 'twitter', tweetId: '9' }],
    ['https://x.com/a', { kind: 'other' }],
    ['https://www.instagram.com/p/x/', { kind: 'service', service: 'Instagram' }],
    ['https://www.tiktok.com/@a/video/1', { kind: 'service', service: 'TikTok' }],
    ['https://www.reddit.com/r/a/', { kind: 'service', service: 'Reddit' }],
    ['https://www.twitch.tv/a', { kind: 'service', service: 'Twitch' }],
    ['https://open.spotify.com/track/a', { kind: 'service', service: 'Spotify' }],
    ['https://soundcloud.com/a/b', { kind: 'service', service: 'SoundCloud' }],
    ['https://vimeo.com/1', { kind: 'service', service: 'Vimeo' }],
    ['https://github.com/a/b', { kind: 'service', service: 'GitHub' }],
    ['https://discord.gg/abc', { kind: 'service', service: 'Discord' }],
    ['https://discord.com/invite/abc', { kind: 'service', service: 'Discord' }],
    ['https://bsky.app/profile/a', { kind: 'service', service: 'Bluesky' }],
    ['https://rumble.com/v1-a.html', { kind: 'service', service: 'Rumble' }],
    ['https://kick.com/a', { kind: 'service', service: 'Kick' }],
    ['https://t.me/a', { kind: 'service', service: 'Telegram' }],
    ['https://telegram.org/blog', { kind: 'service', service: 'Telegram' }],
    ['https://example.com/share?target=github.com/a', { kind: 'service', service: 'GitHub' }],
    ['https://example.com/a', { kind: 'other' }],
    ['', { kind: 'other' }],
  ])('%s', (url, expected) => {
    expect(classifyRichLink(url)).toEqual(expected);
  });
});

describe('parseCommentStart', () => {
  const quote = (n: number) => `<a href="#p${n}" class="quotelink">&gt;&gt;${n}</a>`;
  const textLength = (segments: CommentSegment[]) =>
    segments.reduce((sum, s) => sum + (s.type === 'text' || s.type === 'spoiler' || s.type === 'code' ? s.content.length : 0), 0);

  // A board may send one comment of megabytes: the first part is read, and no more.
  it.each([
    ['a 4 MiB unbroken word', 'w'.repeat(4 << 20)],
    ['50,000 quote links', Array.from({ length: 50_000 }, (_, i) => quote(i + 1)).join(' ')],
    ['200,000 line breaks', 'x<br>'.repeat(200_000)],
    ['a long run of entities', '&amp;'.repeat(100_000)],
    ['a 1 MiB spoiler', `<s>${'s'.repeat(1 << 20)}</s>`],
    ['a 1 MiB greentext line', `<span class="quote">&gt;${'g'.repeat(1 << 20)}</span>`],
  ])('%s: the first part, cut', (_name, html) => {
    const { segments, cut } = parseCommentStart(html);
    expect(cut).toBe(true);
    expect(segments.length).toBeLessThanOrEqual(LONG_COMMENT_SEGMENTS);
    expect(textLength(segments)).toBeLessThanOrEqual(LONG_COMMENT_CHARS);
    // The part is the start of the whole.
    const whole = parseComment(html);
    expect(whole.slice(0, segments.length - 1)).toEqual(segments.slice(0, -1));
  });

  it.each([
    ['a short comment', `hello ${quote(5)}<br>world`],
    ['text of exactly the limit', 'c'.repeat(LONG_COMMENT_CHARS)],
    ['segments up to the limit', 'x<br>'.repeat(LONG_COMMENT_SEGMENTS / 2)],
    ['nothing', ''],
  ])('%s: whole', (_name, html) => {
    expect(parseCommentStart(html)).toEqual({ segments: parseComment(html), cut: false });
  });

  it('a comment one character past the limit is cut at the limit', () => {
    const { segments, cut } = parseCommentStart('c'.repeat(LONG_COMMENT_CHARS + 1));
    expect(cut).toBe(true);
    expect(segments).toEqual([{ type: 'text', content: 'c'.repeat(LONG_COMMENT_CHARS) }]);
  });
});
