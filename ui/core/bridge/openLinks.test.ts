import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installOpenLinks } from './openLinks';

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
