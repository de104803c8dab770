import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { fakePlatform } from '../../test/fakePlatform';
import { siteHost } from '../../core/net/siteHosts';
import { CommentContent } from './CommentContent';
import { cardUrlText, extractYouTubeId } from './YouTubeCard';
import { fixtureThread } from '../../test/fixtureThreads';
import type { QuotePreview } from './quotePreview';

beforeEach(() => fakePlatform.reset());

// Everything the renderer itself may draw; anything else came from a board.
const OWN_ELEMENTS = new Set(['DIV', 'SPAN', 'STRONG', 'EM', 'BR', 'BUTTON', 'A', 'PRE', 'CODE', 'IMG', 'svg', 'path']);
const OWN_ATTRIBUTES = new Set([
  'class', 'type', 'href', 'target', 'rel', 'referrerpolicy', 'role', 'tabindex', 'aria-pressed', 'aria-hidden',
  'data-revealed', 'data-quote', 'aria-expanded', 'data-table-row', 'src', 'alt', 'loading', 'viewBox', 'width', 'height', 'fill', 'd',
]);

// Tag or attribute text of the boards' markup, as it must never be shown.
const MARKUP_TEXT = /<\/?(a|b|br|em|font|i|pre|s|span|strong|table|td|th|tr|u|wbr)\b|\b(class|colspan|href|onclick|style|target)="|&(amp|gt|lt|quot|#0?39);|\r|Click here/i;

function auditTree(root: Element): string[] {
  const problems: string[] = [];
  for (const el of [root, ...root.querySelectorAll('*')]) {
    if (!OWN_ELEMENTS.has(el.tagName)) problems.push(`element ${el.tagName}`);
    for (const attr of el.attributes) {
      if (!OWN_ATTRIBUTES.has(attr.name)) problems.push(`attribute ${attr.name} on ${el.tagName}`);
      if (/^on/i.test(attr.name)) problems.push(`handler ${attr.name}`);
    }
    const href = el.getAttribute('href');
    if (href !== null && !/^https?:\/\//i.test(href)) problems.push(`href ${href}`);
    const src = el.getAttribute('src');
    if (src !== null && !src.startsWith(`${siteHost('videoThumb').origin}/vi/`)) problems.push(`src ${src}`);
  }
  return problems;
}

// Whole fixture threads are drawn here; a busy machine gets more time.
describe('CommentContent over the fixture threads', { timeout: 20_000 }, () => {
  it.each(['hostile', 'showcase'] as const)('draws only its own elements in the %s thread', (role) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    for (const post of fixtureThread(role)) {
      for (const showLinkPreviews of [true, false]) {
        const { container, unmount } = render(<CommentContent html={post.com} showLinkPreviews={showLinkPreviews} />);
        expect(auditTree(container.firstElementChild!), `post ${post.no}: ${post.com}`).toEqual([]);
        unmount();
      }
    }
    expect(alert).not.toHaveBeenCalled();
    alert.mockRestore();
  });

  it('shows hostile markup as text', () => {
    const texts = fixtureThread('hostile').map((p) => {
      const { container, unmount } = render(<CommentContent html={p.com} />);
      const text = container.textContent;
      unmount();
      return text;
    });
    expect(texts).toContain('<script>alert("fixture-xss-6")</script> written with entities');
    expect(texts).toContain('&lt;b&gt;double-encoded, not bold&lt;/b&gt;');
    expect(texts).toContain('a javascript: link');
  });

  it('draws every form of the showcase thread with its own look', () => {
    const html = fixtureThread('showcase').map((p) => p.com ?? '').join('<br>');
    const { container } = render(<CommentContent html={html} />);
    expect(container.querySelectorAll('[data-quote]').length).toBeGreaterThanOrEqual(2);
    expect(container.querySelector('.line-through')).not.toBeNull();
    expect(container.querySelectorAll('pre')).toHaveLength(2);
    // "bold", "strong", "NOT", the ban note and, in the opening post, "Read" and the warning note; the bold
    // part of an outside link's text is shown plain.
    expect(container.querySelectorAll('strong')).toHaveLength(6);
    expect(container.querySelectorAll('em')).toHaveLength(2);
    const crossLinks = [...container.querySelectorAll('button')].map((b) => b.textContent ?? '').filter((t) => t.startsWith('>>>/'));
    // A post in another thread, a post, thread and board of another board, the board link ending in a slash,
    // the quote of another thread in greentext, three catalog links, a cross link with a style attribute and one
    // in upper case.
    expect(crossLinks).toHaveLength(11);
    const chips = [...container.querySelectorAll('a')].map((a) => a.textContent);
    for (const label of ['YouTube→', 'Twitter/X→', 'GitHub→', 'Discord→', 'Telegram→']) expect(chips).toContain(label);
    expect(chips).toContain('https://example.com/rules');
    // Cards for watch (v first), short link, shorts and embed; none for the watch URL with v later, nor for live.
    expect(container.querySelectorAll('img')).toHaveLength(4);
    expect(screen.getAllByRole('button', { name: 'Show EXIF data' })).toHaveLength(2);
  });

  it('shows no tag or attribute text in any showcase comment', () => {
    for (const post of fixtureThread('showcase')) {
      const { container, unmount } = render(<CommentContent html={post.com} />);
      for (const toggle of screen.queryAllByRole('button', { name: 'Show EXIF data' })) fireEvent.click(toggle);
      const text = container.textContent ?? '';
      expect(text, `post ${post.no}`).not.toMatch(MARKUP_TEXT);
      unmount();
    }
  });
});

describe('CommentContent', () => {
  const yt = 'dQw4w9WgXcQ';

  it('draws each segment kind', () => {
    const { container } = render(
      <CommentContent html={'<span class="quote">&gt;green</span><br><b>bold</b> <i>it</i><pre class="prettyprint">a<br>  b</pre>'} />,
    );
    expect(container.querySelector('[class~="text-[var(--greentext)]"]')?.textContent).toBe('>green');
    expect(container.querySelector('strong')?.textContent).toBe('bold');
    expect(container.querySelector('em')?.textContent).toBe('it');
    expect(container.querySelector('pre code')?.textContent).toBe('a\n  b');
  });

  it.each([
    ['/g/thread/123#p456', '>>>/g/123', ['g', '123', '456']],
    ['/g', '>>>/g/', ['g', undefined, undefined]],
  ])('cross link %s reads %s and hands over its parts', (href, text, args) => {
    const onBoardLinkClick = vi.fn();
    render(<CommentContent html={`<a href="${href}" class="quotelink">x</a>`} onBoardLinkClick={onBoardLinkClick} />);
    fireEvent.click(screen.getByRole('button', { name: text }));
    expect(onBoardLinkClick).toHaveBeenCalledWith(...args);
  });

  it.each([
    [`https://www.youtube.com/watch?v=${yt}`, true, 1],
    [`https://www.youtube.com/shorts/${yt}`, true, 1],
    [`https://www.youtube.com/live/${yt}`, true, 0],
    [`https://www.youtube.com/watch?t=1&v=${yt}`, true, 0],
    [`https://www.youtube.com/watch?v=${yt}`, false, 0],
  ])('%s with previews %s: %i cards', (url, showLinkPreviews, cards) => {
    const { container } = render(<CommentContent html={`<a href="${url}">${url}</a>`} showLinkPreviews={showLinkPreviews} />);
    const links = container.querySelectorAll('a');
    expect(links).toHaveLength(1);
    expect(links[0].getAttribute('href')).toBe(url);
    expect(links[0].getAttribute('target')).toBe('_blank');
    expect(links[0].getAttribute('rel')).toBe('noopener noreferrer');
    expect(links[0].textContent).toBe(showLinkPreviews ? 'YouTube→' : url);
    expect(container.querySelectorAll('img')).toHaveLength(cards);
  });

  it('opens the link’s own address from a YouTube card', async () => {
    const url = `https://youtu.be/${yt}?t=42&list=x`;
    render(<CommentContent html={`<a href="${url}">x</a>`} />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /YouTube/ })));
    expect(fakePlatform.opened).toEqual([url]);
  });

  it.each([
    [60, false],
    [61, true],
  ])('a card URL of %i characters is cut: %s', (length, cut) => {
    const url = `https://youtu.be/${yt}?q=`.padEnd(length, 'x');
    expect(cardUrlText(url)).toBe(cut ? `${url.slice(0, 60)}...` : url);
  });

  it.each([
    [`https://www.youtube.com/watch?v=${yt}`, yt],
    [`https://youtu.be/${yt}`, yt],
    [`https://www.youtube.com/embed/${yt}`, yt],
    [`https://www.youtube.com/shorts/${yt}`, yt],
    [`https://www.youtube.com/live/${yt}`, null],
    [`https://www.youtube.com/watch?a=1&v=${yt}`, null],
  ])('extractYouTubeId(%s)', (url, id) => {
    expect(extractYouTubeId(url)).toBe(id);
  });

  it('draws nested styles together and a red ban note through its own class', () => {
    const { container } = render(
      <CommentContent html={'<span class="quote">&gt;a <b>b</b></span><br><b style="color: red;">(USER WAS BANNED FOR THIS POST)</b><br><b><u>NOT</u></b>'} />,
    );
    const [nested, ban, plain] = [...container.querySelectorAll('strong')];
    expect(nested.closest('[class~="text-[var(--greentext)]"]')?.textContent).toBe('b');
    expect(ban.textContent).toBe('(USER WAS BANNED FOR THIS POST)');
    expect(ban.closest('span')?.className).toContain('text-red-700');
    expect(ban.closest('[style]')).toBeNull();
    expect(plain.textContent).toBe('NOT');
  });

  it('shows a catalog link with its own text and opens its board', () => {
    const onBoardLinkClick = vi.fn();
    render(<CommentContent html={'<a href="/g/catalog#s=lamp" class="quotelink">&gt;&gt;&gt;/g/lamp</a>'} onBoardLinkClick={onBoardLinkClick} />);
    fireEvent.click(screen.getByRole('button', { name: '>>>/g/lamp' }));
    expect(onBoardLinkClick).toHaveBeenCalledWith('g', undefined, undefined);
  });

  it('breaks a spoiler’s lines', () => {
    const { container } = render(<CommentContent html="<s>one<br>two</s>" />);
    const spoiler = screen.getByRole('button', { name: 'onetwo' });
    expect(spoiler.querySelectorAll('br')).toHaveLength(1);
    expect(container.textContent).toBe('onetwo');
  });

  it('keeps an EXIF table behind a toggle, a row a line with name and value apart', () => {
    const html =
      'photo<br><br><span class="abbr">[EXIF data available. Click <a href="javascript:void(0)" onclick="toggle(\'exif1\')">here</a> to show/hide.]</span><br>' +
      '<table class="exif" id="exif1"><tr><td colspan="2"><b>Camera-Specific Properties:</b></td></tr><tr><td>Equipment Make</td><td>Canon</td></tr></table>';
    const { container } = render(<CommentContent html={html} />);
    expect(container.textContent).not.toContain('Click');
    const toggle = screen.getByRole('button', { name: 'Show EXIF data' });
    expect(toggle.getAttribute('aria-expanded')).toBe('false');
    expect(container.textContent).not.toContain('Canon');
    fireEvent.click(toggle);
    expect(toggle.getAttribute('aria-expanded')).toBe('true');
    expect(toggle.textContent).toBe('Hide EXIF data');
    const rows = [...container.querySelectorAll('[data-table-row]')].map((r) => [...r.children].map((c) => c.textContent));
    expect(rows).toEqual([['Camera-Specific Properties:'], ['Equipment Make', 'Canon']]);
    fireEvent.click(toggle);
    expect(container.querySelector('[data-table-row]')).toBeNull();
  });

  it('toggles a spoiler on every click', () => {
    render(<CommentContent html="<s>secret</s>" />);
    const spoiler = screen.getByRole('button', { name: 'secret' });
    const states = [spoiler.dataset.revealed];
    fireEvent.click(spoiler);
    states.push(spoiler.dataset.revealed);
    fireEvent.click(spoiler);
    states.push(spoiler.dataset.revealed);
    expect(states).toEqual(['false', 'true', 'false']);
  });

  describe('quote links', () => {
    const full: QuotePreview = { postId: 7, subject: 'Sub', name: 'Anon', posterId: 'AbCd', snippet: 'hello', time: Date.now() / 1000 - 120, replyCount: 0 };

    it('hands a click over, also for a dead link, and shows no card without a preview', () => {
      const onQuoteLinkClick = vi.fn();
      render(
        <CommentContent
          html={'<span class="deadlink">&gt;&gt;9</span><a href="#p7" class="quotelink">&gt;&gt;7</a>'}
          onQuoteLinkClick={onQuoteLinkClick}
          resolveQuotePreview={() => null}
        />,
      );
      const dead = screen.getByRole('button', { name: '>>9' });
      expect(dead.className).toContain('line-through');
      expect(dead.className).toContain('opacity-45');
      fireEvent.click(dead);
      fireEvent.mouseEnter(screen.getByRole('button', { name: '>>7' }));
      fireEvent.click(screen.getByRole('button', { name: '>>7' }));
      expect(onQuoteLinkClick.mock.calls).toEqual([[9], [7]]);
      expect(document.querySelector('[role="tooltip"]')).toBeNull();
    });

    it('draws the card over the page, outside the comment, and removes it when the pointer leaves', () => {
      const { container } = render(<CommentContent html={'<a href="#p7" class="quotelink">&gt;&gt;7</a>'} resolveQuotePreview={() => full} />);
      const link = screen.getByRole('button', { name: '>>7' });
      link.getBoundingClientRect = () => ({ left: 40, top: 100, bottom: 118, right: 80, width: 40, height: 18, x: 40, y: 100, toJSON: () => ({}) });
      fireEvent.mouseEnter(link);
      const card = screen.getByRole('tooltip');
      expect(container.contains(card)).toBe(false);
      expect(card.parentElement).toBe(document.body);
      expect(card.className).toContain('pointer-events-none');
      expect(card.style.left).toBe('40px');
      expect(card.style.top).toBe('122px');
      expect(card.textContent).toBe('No.7ID:AbCd0 replies2m agoSubhelloAnon');
      fireEvent.mouseLeave(link);
      expect(screen.queryByRole('tooltip')).toBeNull();
      fireEvent.focus(link);
      expect(screen.getByRole('tooltip')).toBeTruthy();
      fireEvent.blur(link);
      expect(screen.queryByRole('tooltip')).toBeNull();
    });

    it('opens the card of a quote link inside greentext, the text around it still green', () => {
      const { container } = render(
        <CommentContent html={'<span class="quote">&gt;Read the sticky: <a href="#p7" class="quotelink">&gt;&gt;7</a></span>'} resolveQuotePreview={() => full} />,
      );
      expect(container.querySelector('[class~="text-[var(--greentext)]"]')?.textContent).toBe('>Read the sticky: ');
      fireEvent.mouseEnter(screen.getByRole('button', { name: '>>7' }));
      expect(screen.getByRole('tooltip').textContent).toContain('hello');
    });

    it('shows only the first line and "(no text)" for a bare preview', () => {
      render(<CommentContent html={'<a href="#p7" class="quotelink">&gt;&gt;7</a>'} resolveQuotePreview={() => ({ postId: 7, snippet: '' })} />);
      fireEvent.mouseEnter(screen.getByRole('button', { name: '>>7' }));
      expect(screen.getByRole('tooltip').textContent).toBe('No.7(no text)');
    });
  });
});

describe('a comment too long to draw at once', () => {
  it.each([
    ['an unbroken word of 250,000 letters', 'w'.repeat(250_000), (el: Element) => el.textContent!.replace(/Show all$/, '').length],
    ['12,000 line breaks', 'x<br>'.repeat(12_000), (el: Element) => el.querySelectorAll('br').length],
  ])('%s shows its first part and "Show all", then the whole', (_name, html, size) => {
    const { container } = render(<CommentContent html={html} />);
    const drawn = container.querySelector('.comment-content')!;
    const first = size(drawn);
    expect(first).toBeLessThanOrEqual(20_000);
    fireEvent.click(screen.getByRole('button', { name: 'Show all' }));
    expect(screen.queryByRole('button', { name: 'Show all' })).toBeNull();
    expect(size(container.querySelector('.comment-content')!)).toBeGreaterThan(first * 5);
  });

  it('a comment of ordinary length has no "Show all"', () => {
    render(<CommentContent html={'word '.repeat(3000)} />);
    expect(screen.queryByRole('button', { name: 'Show all' })).toBeNull();
  });
});
