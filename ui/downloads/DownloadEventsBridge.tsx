import { useEffect } from 'react';
import { platformService, type Unlisten } from '../core/platformService';
import { applyDownloadEvent, DOWNLOAD_EVENTS } from '../data/downloads/downloadEvents';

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
