// What the viewer does with the item beyond showing it: save it to a
// collection (the chosen one, or the last used), queue its download and copy
// its URL, each confirmed for a moment on its button. Moving to another item
// clears the "saved" mark.
import { useCallback, useEffect, useRef, useState } from 'react';
import { platformService } from '../../core/platformService';
import { newCollectionName, useCollectionsStore } from '../../data/library';
import { useDownloadsStore } from '../../data/downloads/downloadsStore';
import type { MediaItem } from '../../data/thread';
import { collectionItemOf, downloadRequestOf, quickSaveTarget } from './viewerActions';

const CONFIRM_MS = 2000;

export function useViewerSaving(item: MediaItem | null, currentIndex: number, onSaved: () => void) {
  const [downloadState, setDownloadState] = useState<'idle' | 'queued'>('idle');
  const [copied, setCopied] = useState(false);
  const [saved, setSaved] = useState(false);
  const timers = useRef(new Set<number>());

  const later = useCallback((fn: () => void, ms: number) => {
    const id = window.setTimeout(() => {
      timers.current.delete(id);
      fn();
    }, ms);
    timers.current.add(id);
  }, []);
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach((id) => window.clearTimeout(id));
  }, []);

  const [savedIndex, setSavedIndex] = useState(currentIndex);
  if (savedIndex !== currentIndex) {
    setSavedIndex(currentIndex);
    setSaved(false);
  }

  const saveTo = useCallback(
    (collectionId: string) => {
      if (!item) return;
      const store = useCollectionsStore.getState();
      store.addItem(collectionId, collectionItemOf(item));
      store.setLastUsedCollection(collectionId);
      setSaved(true);
      onSaved();
      later(() => setSaved(false), CONFIRM_MS);
    },
    [item, later, onSaved],
  );
  const createAndSave = useCallback(
    (typed: string) => {
      if (!item) return;
      const store = useCollectionsStore.getState();
      saveTo(store.createCollection(newCollectionName(typed, store.collections.length)));
    },
    [item, saveTo],
  );
  const quickSave = useCallback(() => {
    const { collections: all, lastUsedCollectionId } = useCollectionsStore.getState();
    const id = quickSaveTarget(all, lastUsedCollectionId);
    if (item && id) saveTo(id);
  }, [item, saveTo]);

  const download = useCallback(() => {
    if (!item) return;
    setDownloadState('queued');
    useDownloadsStore
      .getState()
      .enqueue(downloadRequestOf(item))
      .then(
        () => later(() => setDownloadState('idle'), CONFIRM_MS),
        () => setDownloadState('idle'),
      );
  }, [item, later]);

  const copy = useCallback(() => {
    if (!item) return;
    platformService.copyText(item.url).then(
      () => {
        setCopied(true);
        later(() => setCopied(false), CONFIRM_MS);
      },
      () => undefined,
    );
  }, [item, later]);

  return { saved, downloadState, copied, saveTo, createAndSave, quickSave, download, copy };
}

export type ViewerSaving = ReturnType<typeof useViewerSaving>;
