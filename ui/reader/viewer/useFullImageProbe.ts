import { useEffect, useState } from 'react';
import { isPreloaded, notePreloaded } from '../../data/imagePreload';
import type { MediaType } from '../../data/mediaViewerStore';

export interface FullImageProbe {
  /** The full image has loaded: it may be layered over the preview. */
  ready: boolean;
  loading: boolean;
  /** Ready from the item's first render (loaded before, e.g. by the neighbour preload): no preview is needed. */
  atOnce: boolean;
}

interface Outcome {
  key: string;
  ready: boolean;
}

/**
 * Loads (and decodes) the full image off-screen before it is shown over the preview; one
 * this run has loaded already is ready at once. A failed load keeps the
 * preview (never "ready"), and an outcome is kept only for the item and
 * sources it was started for, so a slow load of an earlier item never marks
 * the current one ready.
 */
export function useFullImageProbe(
  type: MediaType | null,
  fullSrc: string | null,
  previewSrc: string | null,
  itemKey: number,
): FullImageProbe {
  const probing = (type === 'image' || type === 'gif') && !!fullSrc && fullSrc !== previewSrc;
  const known = probing && isPreloaded(fullSrc);
  const key = `${itemKey}\u0000${fullSrc ?? ''}\u0000${previewSrc ?? ''}`;
  const [outcome, setOutcome] = useState<Outcome | null>(null);

  useEffect(() => {
    if (!probing || !fullSrc || known) return;
    let live = true;
    const img = new Image();
    img.decoding = 'async';
    const settle = (ready: boolean) => {
      if (ready) notePreloaded(fullSrc);
      if (live) setOutcome({ key, ready });
    };
    // Decoded ahead where the engine can, so that drawing it over the preview does not stall a frame.
    img.onload = () => {
      if (typeof img.decode !== 'function') return settle(true);
      img.decode().then(
        () => settle(true),
        () => settle(true),
      );
    };
    img.onerror = () => settle(false);
    img.src = fullSrc;
    return () => {
      live = false;
      img.onload = null;
      img.onerror = null;
    };
  }, [probing, fullSrc, key, known]);

  if (type !== 'image' && type !== 'gif') return { ready: false, loading: false, atOnce: false };
  if (!probing) return { ready: !!fullSrc, loading: false, atOnce: false };
  if (known) return { ready: true, loading: false, atOnce: outcome?.key !== key };
  if (outcome?.key !== key) return { ready: false, loading: true, atOnce: false };
  return { ready: outcome.ready, loading: false, atOnce: false };
}
