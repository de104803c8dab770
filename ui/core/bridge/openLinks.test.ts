import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installOpenLinks, refusedLinkText } from './openLinks';

let uninstall: () => void;
let open: ReturnType<typeof vi.fn<(url: string) => Promise<unknown>>>;

beforeEach(() => {
  open = vi.fn((_url: string) => Promise.resolve());
  uninstall = installOpenLinks(document, open);
});
afterEach(() => {
  uninstall();
  document.body.innerHTML = '';
});

function link(href: string | null, target = ''): HTMLElement {
  const a = document.createElement('a');
  if (href !== null) a.setAttribute('href', href);
  if (target) a.target = target;
  const inner = document.createElement('span');
  inner.textContent = 'link';
  a.appendChild(inner);
  document.body.appendChild(a);
  return inner;
}

// Whether the click's default action was cancelled by the time it left the
// document; the window then cancels it anyway, so the test never navigates.
function click(el: HTMLElement, init: MouseEventInit = {}): { defaultPrevented: boolean } {
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
  let defaultPrevented = false;
  const record = (e: Event) => {
    defaultPrevented = e.defaultPrevented;
    e.preventDefault();
  };
  window.addEventListener('click', record, { once: true });
  el.dispatchEvent(event);
  return { defaultPrevented };
}

describe('open links on click', () => {
  it.each([
    ['https://boards.example/g/', '_blank', {}, true],
    ['http://example.com/', '', { ctrlKey: true }, true],
    ['mailto:a@example.com', '', { shiftKey: true }, true],
    ['tel:+123', '_blank', {}, true],
    ['https://example.com/', '', {}, false],
    ['https://example.com/', '_blank', { metaKey: true }, false],
    ['https://example.com/', '_blank', { altKey: true }, false],
    ['https://example.com/', '_blank', { button: 1 }, false],
    ['javascript:void(0)', '_blank', {}, false],
    ['file:///etc/passwd', '_blank', {}, false],
    [null, '_blank', {}, false],
  ] as const)('%s target=%s %o opened: %s', (href, target, init, opened) => {
    const event = click(link(href, target), init);
    expect(event.defaultPrevented).toBe(opened);
    expect(open).toHaveBeenCalledTimes(opened ? 1 : 0);
    if (opened) expect(open).toHaveBeenCalledWith(new URL(href!).href);
  });

  it('leaves clicks the page has handled', () => {
    const inner = link('https://example.com/', '_blank');
    inner.addEventListener('click', (e) => e.preventDefault());
    click(inner);
    expect(open).not.toHaveBeenCalled();
  });
});

describe('a link the host does not open', () => {
  it('says which link and why, in plain words', async () => {
    uninstall();
    const refused = vi.fn();
    open = vi.fn((_url: string) => Promise.reject(new Error('Not allowed to open url mailto:a@b.example?attach=/etc/passwd')));
    uninstall = installOpenLinks(document, open, refused);
    click(link('mailto:a@b.example?attach=/etc/passwd', '_blank'));
    await Promise.resolve();
    await Promise.resolve();
    expect(refused).toHaveBeenCalledWith('mailto:a@b.example?attach=/etc/passwd', expect.any(Error));
  });

  it.each([
    ['Not allowed to open url http://host@elsewhere.example/', 'http://host@elsewhere.example/', 'Driftwell does not open links like this one: http://host@elsewhere.example/'],
    ['no program for this kind of link', 'tel:123', 'Could not open tel:123: no program for this kind of link'],
    ['Not allowed to open url x', `https://example.com/${'a'.repeat(100)}`, `Driftwell does not open links like this one: https://example.com/${'a'.repeat(57)}...`],
  ])('%s', (reason, url, text) => {
    expect(refusedLinkText(url, new Error(reason))).toBe(text);
  });
});
