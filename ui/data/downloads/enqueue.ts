// What other views use of the download queue: hand a medium to it.
import { useDownloadsStore, type DownloadRequest } from './downloadsStore';

export type { DownloadKind, DownloadRequest } from './downloadsStore';

/**
 * Adds a download of the medium to the queue and starts it when a slot is
 * free. Rejects, adding nothing, when the destination cannot be formed.
 */
export function enqueue(request: DownloadRequest): Promise<void> {
  return useDownloadsStore.getState().enqueue(request);
}
