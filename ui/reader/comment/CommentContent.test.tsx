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
  'data-revealed', 'data-quote', 'src', 'alt', 'loading', 'viewBox', 'width', 'height', 'fill', 'd',
]);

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
    expect(container.querySelectorAll('strong')).toHaveLength(2);
    expect(container.querySelectorAll('em')).toHaveLength(2);
    expect([...container.querySelectorAll('button')].filter((b) => /^>>>\/[a-z0-9]+\//.test(b.textContent ?? ''))).toHaveLength(4);
    const chips = [...container.querySelectorAll('a')].map((a) => a.textContent);
    for (const label of ['YouTube→', 'Twitter/X→', 'GitHub→', 'Discord→', 'Telegram→']) expect(chips).toContain(label);
    // Cards for watch (v first), short link, shorts and embed; none for the watch URL with v later, nor for live.
    expect(container.querySelectorAll('img')).toHaveLength(4);
  });
});

describe('CommentContent', () => {
  const yt = 'dQw4w9WgXcQ';

  it('draws each segment kind', () => {
    const { container } = render(
      <CommentContent html={'<span class="quote">&gt;green</span><br><b>bold</b> <i>it</i><pre class="prettyprint">a<br>  b</pre>'} />,
    );
    expect(container.querySelector('.text-\\[\\#34C759\\]')?.textContent).toBe('>green');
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

    it('shows only the first line and "(no text)" for a bare preview', () => {
      render(<CommentContent html={'<a href="#p7" class="quotelink">&gt;&gt;7</a>'} resolveQuotePreview={() => ({ postId: 7, snippet: '' })} />);
      fireEvent.mouseEnter(screen.getByRole('button', { name: '>>7' }));
      expect(screen.getByRole('tooltip').textContent).toBe('No.7(no text)');
    });
  });
});
