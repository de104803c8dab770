import { describe, expect, it } from 'vitest';
import { classifyRichLink, parseBoardReference, parseComment, type CommentSegment } from './parseComment';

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
    ['attribute values ignore case', '<A HREF="#P7" CLASS="QuoteLink">&gt;&gt;7</A>', [q(7), t('>>7'), ]],
    ['swapped attributes are no quote link', '<a class="quotelink" href="#p1">&gt;&gt;1</a>', [t('>>1')]],
    ['a further attribute is no quote link', '<a href="#p1" class="quotelink" onmouseover="x()">&gt;&gt;1</a>', [t('>>1')]],
    ['unquoted attributes are no quote link', '<a href=#p1 class=quotelink>&gt;&gt;1</a>', [t('>>1')]],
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
    ['a board link ending in a slash stays text', '<a href="/g/" class="quotelink">&gt;&gt;&gt;/g/</a>', [t('>>>/g/')]],
    ['a catalog search stays text', '<a href="/g/catalog#s=x" class="quotelink">&gt;&gt;&gt;/g/x</a>', [t('>>>/g/x')]],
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
    ['markup inside greentext stays literal', '<span class="quote">&gt;a<wbr>b</span>', [t('>a<wbr>b', 'greentext')]],
    ['dead link with a number', '<span class="deadlink">&gt;&gt;42</span>', [{ type: 'quotelink', postId: 42, isDead: true }]],
    ['dead link to a board reference is text', '<span class="deadlink">&gt;&gt;&gt;/g/x</span>', [t('>>>/g/x')]],
    ['dead link beyond safe integers is text', '<span class="deadlink">&gt;&gt;123456789012345678</span>', [t('>>123456789012345678')]],
    ['spoiler keeps a br tag as characters', '<s>a<br>b</s>', [{ type: 'spoiler', content: 'a<br>b' }]],
    ['empty spoiler', '<s></s>', [{ type: 'spoiler', content: '' }]],
    ['upper-case spoiler finds no closing tag', '<S>x</S>', [t('x')]],
    [
      'prettyprint: br becomes a break, other tags go',
      '<pre class="prettyprint">a &lt; b<br><span class="kwd">int</span> x;</pre>',
      [{ type: 'code', content: 'a < b\nint x;' }],
    ],
    ['sjis keeps other tags as written', '<span class="sjis">(o o)<br><i>x</i></span>', [{ type: 'code', content: '(o o)\n<i>x</i>' }]],
    ['bold and strong', '<b>a</b><strong>b</strong>', [t('a', 'bold'), t('b', 'bold')]],
    ['italic and em', '<i>a</i> <em>b</em>', [t('a', 'italic'), t(' '), t('b', 'italic')]],
    ['elements do not nest', '<b>a<b>b</b>c</b>', [t('a<b>b', 'bold'), t('c')]],
    ['bold that never closes is read on', '<b>a<br>b', [t('a'), nl, t('b')]],
    ['u and font are dropped, their text kept', '<u>a</u> <font color="red">b</font>', [t('a'), t(' '), t('b')]],
    ['script element: tags dropped, its text is just text', '<script>alert(1)</script>ok', [t('alert(1)'), t('ok')]],
    ['markup written with entities stays text', '&lt;b&gt;x&lt;/b&gt;', [t('<b>x</b>')]],
    ['double-encoded entities are decoded once', '&amp;lt;b&amp;gt;', [t('&lt;b&gt;')]],
    ['doubled brackets', '<<b>>x<</b>>', [t('>x'), t('>')]],
  ])('%s', (_name, html, expected) => {
    expect(parseComment(html)).toEqual(expected);
  });

  it('stays linear on tens of thousands of unclosed tags', () => {
    const forms = ['<b>', '<i>', '<s>', '<span class="quote">', '<a href="#p1" class="quotelink">', '<pre class="prettyprint">', 'x'];
    const html = Array.from({ length: 60000 }, (_, i) => forms[i % forms.length]).join('');
    const simple = (h: string) => parseComment(h);
    const started = performance.now();
    const segments = simple(html);
    const elapsed = performance.now() - started;
    // Every unclosed element is read on as text; the quote links still count.
    expect(segments.filter((s) => s.type === 'quotelink')).toHaveLength(html.split('quotelink').length - 1);
    // A quadratic scan needs seconds here; a linear one a few milliseconds.
    expect(elapsed).toBeLessThan(1000);
  });

  it('gives the same segments whichever closing tags were looked up before', () => {
    // The remembered positions must never skip a closing tag that a later element needs.
    const html = '<b>x<i>y</i>z</b><b>w</b><i>v</i><s>s</s><b>never';
    expect(parseComment(html)).toEqual([t('x<i>y</i>z', 'bold'), t('w', 'bold'), t('v', 'italic'), { type: 'spoiler', content: 's' }, t('never')]);
  });
});

describe('parseBoardReference', () => {
  it.each([
    ['/g/thread/123#p456', { board: 'g', threadId: '123', postId: '456' }],
    ['/g/thread/123', { board: 'g', threadId: '123' }],
    ['https://boards.4chan.org/vg/thread/1#p2', { board: 'vg', threadId: '1', postId: '2' }],
    ['/g', { board: 'g' }],
    ['/3/thread/5', { board: '3', threadId: '5' }],
    ['/thread/123', null],
    ['/g/', null],
    ['/g/catalog#s=x', null],
    ['/g/thread/123/slug', null],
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
