// The native download events and how each changes the download queue.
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
