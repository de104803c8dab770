import { useEffect } from 'react';
import { platformService } from '../shell/platformService';

export const DOWNLOAD_EVENTS = [
  'downloads://progress',
  'downloads://completed',
  'downloads://failed',
  'downloads://cancelled',
] as const;

export type DownloadEventName = (typeof DOWNLOAD_EVENTS)[number];

/** Applies one native download event to the queue (the queue comes with the downloads work). */
export function applyDownloadEvent(_event: DownloadEventName, _payload: unknown): void {}

// Listens to the native download events for as long as the frame is mounted.
export function DownloadEventsBridge() {
  useEffect(() => {
    let active = true;
    const unlisteners: (() => void)[] = [];
    for (const name of DOWNLOAD_EVENTS) {
      platformService
        .listen(name, (payload) => applyDownloadEvent(name, payload))
        .then((unlisten) => (active ? unlisteners.push(unlisten) : unlisten()))
        .catch(() => {
          // Outside the host there are no native events.
        });
    }
    return () => {
      active = false;
      for (const unlisten of unlisteners.splice(0)) unlisten();
    };
  }, []);
  return null;
}
