import { useEffect, useState } from 'react';
import type { MediaType } from '../../data/mediaViewerStore';

export interface FullImageProbe {
  /** The full image has loaded and decoded: it may be layered over the preview. */
  ready: boolean;
  loading: boolean;
}

interface Outcome {
  key: string;
  ready: boolean;
}

/**
 * Loads and decodes the full image off-screen before it is shown over the
 * preview. A failed load keeps the preview (never "ready"), and an outcome is
 * kept only for the item and sources it was started for, so a slow probe of an
 * earlier item never marks the current one ready.
 */
export function useFullImageProbe(
  type: MediaType | null,
  fullSrc: string | null,
  previewSrc: string | null,
  itemKey: number,
): FullImageProbe {
  const probing = (type === 'image' || type === 'gif') && !!fullSrc && fullSrc !== previewSrc;
  const key = `${itemKey}\u0000${fullSrc ?? ''}\u0000${previewSrc ?? ''}`;
  const [outcome, setOutcome] = useState<Outcome | null>(null);

  useEffect(() => {
    if (!probing || !fullSrc) return;
    let live = true;
    const img = new Image();
    img.decoding = 'async';
    const settle = (ready: boolean) => {
      if (live) setOutcome({ key, ready });
    };
    img.onload = () => {
      if (typeof img.decode === 'function') img.decode().then(() => settle(true), () => settle(true));
      else settle(true);
    };
    img.onerror = () => settle(false);
    img.src = fullSrc;
    return () => {
      live = false;
      img.onload = null;
      img.onerror = null;
    };
  }, [probing, fullSrc, key]);

  if (type !== 'image' && type !== 'gif') return { ready: false, loading: false };
  if (!probing) return { ready: !!fullSrc, loading: false };
  if (outcome?.key !== key) return { ready: false, loading: true };
  return { ready: outcome.ready, loading: false };
}
