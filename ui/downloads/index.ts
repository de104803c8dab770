// The Downloads page (loaded on first use) and the listener that keeps the
// download queue in step with the native downloads, which the frame mounts.
export { DownloadEventsBridge } from './DownloadEventsBridge';

export const loadDownloadsView = () => import('./DownloadsView');
/** The demo build's test hook of the download queue. */
export const loadDownloadsTestHooks = () => import('./testing/downloadsTestHooks');
