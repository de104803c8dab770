import { Suspense, lazy } from 'react';
import { useUiStore } from '../../core/uiStore';

// Nothing of the first screen needs the open palette: it loads when the page
// is first idle (App), or at the first opening.
export const loadOpenPalette = () => import('./OpenPalette');
const OpenPalette = lazy(() => loadOpenPalette().then((m) => ({ default: m.OpenPalette })));

/** The command palette, drawn while it is open. */
export function CommandPalette() {
  const isOpen = useUiStore((s) => s.isCommandPaletteOpen);
  return isOpen ? (
    <Suspense fallback={null}>
      <OpenPalette />
    </Suspense>
  ) : null;
}
