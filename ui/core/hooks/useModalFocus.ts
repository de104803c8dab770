// Focus for a modal layer: while `active`, focus moves into the layer, Tab
// and Shift+Tab cycle through the layer's own controls, and focus that lands
// outside it (a click on nothing, a script) is brought back; when it ends,
// focus returns to the element that had it before (the control that opened
// the layer), if that element is still in the document.
import { useEffect, type RefObject } from 'react';

const FOCUSABLE = [
  'button:not([disabled])',
  'a[href]',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'iframe',
  'video[controls]',
  'audio[controls]',
  '[contenteditable="true"]',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

/** The layer's controls that Tab reaches, in document order: enabled, drawn, and not taken out by a tab index of -1. */
export function tabbableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el.tabIndex >= 0 && !el.closest('[inert],[aria-hidden="true"]') && el.getClientRects().length > 0,
  );
}

/** Where Tab (or Shift+Tab with `back`) goes from `current` among `list`: round from the last to the first and back. */
export function nextTabStop(list: readonly HTMLElement[], current: Element | null, back: boolean): HTMLElement | null {
  if (list.length === 0) return null;
  const i = current ? list.indexOf(current as HTMLElement) : -1;
  if (back) return i <= 0 ? list[list.length - 1] : list[i - 1];
  return i === -1 || i === list.length - 1 ? list[0] : list[i + 1];
}

export function useModalFocus(layerRef: RefObject<HTMLElement | null>, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    const opener = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null;
    const layer = () => layerRef.current;
    const into = () => layer()?.focus({ preventScroll: true });
    if (!layer()?.contains(document.activeElement)) into();

    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== 'Tab' || e.defaultPrevented) return;
      const root = layer();
      if (!root) return;
      e.preventDefault();
      const next = nextTabStop(tabbableIn(root), document.activeElement, e.shiftKey);
      if (next) next.focus();
      else into();
    };
    const onFocusIn = (e: FocusEvent) => {
      const root = layer();
      if (root && e.target instanceof Node && !root.contains(e.target)) into();
    };
    window.addEventListener('keydown', onKeyDown, true);
    document.addEventListener('focusin', onFocusIn);
    return () => {
      window.removeEventListener('keydown', onKeyDown, true);
      document.removeEventListener('focusin', onFocusIn);
      if (opener?.isConnected) opener.focus({ preventScroll: true });
    };
  }, [active, layerRef]);
}
