// Opens outside links in the system's browser: a primary-button click, with
// neither Meta nor Alt held and not handled by the page, on a link to an
// http:, https:, mailto: or tel: address that targets "_blank" (or is clicked
// with Ctrl or Shift) goes to the opener service instead of the web view.
import { invoke } from './ipc';

const SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);

type Opener = (url: string) => Promise<unknown>;

function nearestLink(event: Event): HTMLAnchorElement | HTMLAreaElement | null {
  for (const node of event.composedPath()) {
    if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) return node;
  }
  return null;
}

/** Installs the click handler on the document; answers the function that removes it. */
export function installOpenLinks(
  doc: Document = document,
  open: Opener = (url) => invoke('opener|open_url', { url }),
): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = nearestLink(event);
    if (!link || !link.hasAttribute('href') || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let scheme: string;
    try {
      scheme = new URL(link.href).protocol;
    } catch {
      return;
    }
    if (!SCHEMES.has(scheme)) return;
    event.preventDefault();
    open(link.href).catch(() => {
      // The opener refused or failed; the click stays without effect.
    });
  };
  doc.addEventListener('click', onClick);
  return () => doc.removeEventListener('click', onClick);
}
