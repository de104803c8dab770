// Opens outside links in the system's browser: a primary-button click, with
// neither Meta nor Alt held and not handled by the page, on a link to an
// http:, https:, mailto: or tel: address that targets "_blank" (or is clicked
// with Ctrl or Shift) goes to the opener service instead of the web view.
import { invoke } from './ipc';
import { showToast } from '../toastStore';

const SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);

type Opener = (url: string) => Promise<unknown>;
type Refused = (url: string, error: unknown) => void;

/** What a click on a link the host would not open says: which link, and why in plain words. */
export function refusedLinkText(url: string, error: unknown): string {
  const shown = url.length > 80 ? `${url.slice(0, 77)}...` : url;
  const reason = error instanceof Error ? error.message : String(error);
  if (/^Not allowed to open url/.test(reason)) return `Driftwell does not open links like this one: ${shown}`;
  return `Could not open ${shown}: ${reason}`;
}

const toastRefusal: Refused = (url, error) => showToast(refusedLinkText(url, error));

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
  refused: Refused = toastRefusal,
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
    const href = link.href;
    // The opener refused the link (its scope, a mail link naming a file, a
    // host part with a user in it) or failed: the click says so.
    open(href).catch((error: unknown) => refused(href, error));
  };
  doc.addEventListener('click', onClick);
  return () => doc.removeEventListener('click', onClick);
}
