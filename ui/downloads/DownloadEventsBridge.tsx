import { useEffect } from 'react';
import { platformService, type Unlisten } from '../shell/platformService';
import { useDownloadsStore } from './downloadsStore';

export const DOWNLOAD_EVENTS = [
  'downloads://progress',
  'downloads://completed',
  'downloads://failed',
  'downloads://cancelled',
] as const;

export type DownloadEventName = (typeof DOWNLOAD_EVENTS)[number];

const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const count = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** Applies one native download event to the queue; a payload without an id changes nothing. */
export function applyDownloadEvent(event: DownloadEventName, payload: unknown): void {
  if (!payload || typeof payload !== 'object') return;
  const p = payload as Record<string, unknown>;
  if (typeof p.id !== 'string') return;
  const store = useDownloadsStore.getState();
  switch (event) {
    case 'downloads://progress':
      return store._markProgress(p.id, count(p.downloaded_bytes) ?? 0, count(p.total_bytes));
    case 'downloads://completed':
      return store._markCompleted(p.id, text(p.path), count(p.total_bytes));
    case 'downloads://failed':
      return store._markFailed(p.id, text(p.error));
    case 'downloads://cancelled':
      return store._markCancelled(p.id);
  }
}

/**
 * Listens to the four native download events, one subscription after the
 * other, for as long as it is mounted; the frame mounts it once. A refused
 * subscription ends the chain there.
 */
export function DownloadEventsBridge() {
  useEffect(() => {
    let mounted = true;
    const unlisteners: Unlisten[] = [];
    const releaseAll = () => {
      for (const unlisten of unlisteners.splice(0)) unlisten();
    };
    void (async () => {
      for (const name of DOWNLOAD_EVENTS) {
        try {
          unlisteners.push(await platformService.listen(name, (payload) => applyDownloadEvent(name, payload)));
        } catch {
          break; // outside the host there are no native events
        }
      }
      if (!mounted) releaseAll();
    })();
    return () => {
      mounted = false;
      releaseAll();
    };
  }, []);
  return null;
}
