// The image state every catalog card keeps: failed, revealed and a retry
// count, and the address its image element shows.
import { useState, type MouseEvent } from 'react';
import { apiConfig } from '../../data/api';
import type { CatalogThread } from '../../data/api';
import { withRetryParam, useProxiedImage } from '../../data/cache';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { hasLiveMedia, mediaKind } from './cardText';

/** Stops a click on a card's own control from opening the thread. */
export function stopClick(e: MouseEvent) {
  e.preventDefault();
  e.stopPropagation();
}

export function useCardMedia(thread: CatalogThread, blurNsfw: boolean) {
  const { op, boardId } = thread;
  const textOnlyMode = useSettingsStore((s) => s.textOnlyMode);
  const [failed, setFailed] = useState(false);
  const [revealed, setRevealed] = useState(false);
  const [retryCount, setRetryCount] = useState(0);

  const hasTim = op.tim !== undefined && op.tim !== null;
  const thumb = hasTim && !textOnlyMode ? withRetryParam(apiConfig.thumbnailUrl(boardId, op.tim!, op.archive_thumb_url), retryCount) : null;
  const image = useProxiedImage(thumb, { keepPrevious: false });
  // A relay load that gave up counts as a failed image: the card offers "Retry".
  const imageFailed = failed || (image.failed && !image.isLoading);
  const showsImage = !textOnlyMode && hasLiveMedia(op) && !imageFailed;
  const canRetry = !textOnlyMode && hasLiveMedia(op) && imageFailed;

  return {
    op,
    textOnlyMode,
    src: image.src,
    showsImage,
    canRetry,
    kind: mediaKind(op.ext),
    blurred: (op.spoiler === 1 || blurNsfw) && !revealed,
    noImageText: textOnlyMode && hasTim ? 'Media hidden' : 'No image',
    onImageError: () => setFailed(true),
    reveal: (e: MouseEvent) => {
      stopClick(e);
      setRevealed(true);
    },
    retry: (e: MouseEvent) => {
      stopClick(e);
      setFailed(false);
      setRetryCount((n) => n + 1);
    },
  };
}

export type CardMedia = ReturnType<typeof useCardMedia>;
