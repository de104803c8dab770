import { useCallback, useRef, useState, type SyntheticEvent } from 'react';
import { flushSync } from 'react-dom';
import { isDecoded, noteDecoded } from '../../data/cache';
import type { MediaType } from '../../data/thread';

export interface FullImage {
  /** The full image element holds the item's picture, loaded and decoded: it may be shown. */
  ready: boolean;
  loading: boolean;
  /** Ready from the item's first render (decoded before, e.g. by the neighbour preload): no preview is needed. */
  atOnce: boolean;
  /** The full image element is drawn (hidden until ready): false when there is none or its load failed. */
  mounted: boolean;
  /** For the full image element. */
  onLoad(e: SyntheticEvent<HTMLImageElement>): void;
  onError(e: SyntheticEvent<HTMLImageElement>): void;
}

interface Outcome {
  key: string;
  ready: boolean;
}

/**
 * The state of the viewer's one full image element. The element stays in the document across steps and
 * takes each item's full source in the step's own render, hidden over the preview; once it has loaded
 * that source, the element itself decodes it, and only then is it shown (so drawing it never stalls a
 * frame on a large picture). A picture decoded a moment ago (the current one, the neighbours preloaded)
 * is shown at once. A failed load keeps the preview (never "ready"), and an outcome counts only for the
 * item and sources it came from, so a slow load or decode of an earlier item never marks the current one
 * ready.
 */
export function useFullImage(type: MediaType | null, fullSrc: string | null, previewSrc: string | null, itemKey: number): FullImage {
  const picture = type === 'image' || type === 'gif';
  const loads = picture && !!fullSrc && fullSrc !== previewSrc;
  const key = `${itemKey}\u0000${fullSrc ?? ''}\u0000${previewSrc ?? ''}`;
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  // Decoded when the item was first drawn: read once per item, so that a later render does not see the
  // element's own decode and take the item for one shown at once.
  const [firstSeen, setFirstSeen] = useState<{ key: string; decoded: boolean } | null>(null);
  let decodedBefore = firstSeen?.key === key ? firstSeen.decoded : false;
  if (loads && firstSeen?.key !== key) {
    decodedBefore = isDecoded(fullSrc);
    setFirstSeen({ key, decoded: decodedBefore });
  }
  const settled = outcome?.key === key ? outcome : null;
  // The element's load of a picture already shown changes nothing but the decoded list.
  const current = useRef({ key, fullSrc, shown: false });
  current.current = { key, fullSrc, shown: loads && (settled?.ready ?? decodedBefore) };

  const onLoad = useCallback((e: SyntheticEvent<HTMLImageElement>) => {
    const el = e.currentTarget;
    const { key: at, fullSrc: src, shown: already } = current.current;
    if (!src || el.getAttribute('src') !== src) return;
    if (already) return noteDecoded(src);
    const shown = () => {
      if (current.current.key !== at) return;
      noteDecoded(src);
      // Committed in this task, so that the frame after the decode is the one that shows the picture.
      flushSync(() => setOutcome((o) => (o?.key === at && o.ready ? o : { key: at, ready: true })));
    };
    if (typeof el.decode !== 'function') return shown();
    // A decode that fails (an engine that cannot decode ahead) leaves the picture to be decoded when drawn.
    el.decode().then(shown, shown);
  }, []);

  const onError = useCallback((e: SyntheticEvent<HTMLImageElement>) => {
    const { key: at, fullSrc: src } = current.current;
    if (!src || e.currentTarget.getAttribute('src') !== src) return;
    setOutcome({ key: at, ready: false });
  }, []);

  const none = { onLoad, onError, atOnce: false };
  if (!picture) return { ...none, ready: false, loading: false, mounted: false };
  if (!loads) return { ...none, ready: !!fullSrc, loading: false, mounted: false };
  if (decodedBefore) return { ...none, ready: settled?.ready ?? true, loading: false, atOnce: true, mounted: settled?.ready ?? true };
  if (!settled) return { ...none, ready: false, loading: true, mounted: true };
  return { ...none, ready: settled.ready, loading: false, mounted: settled.ready };
}
