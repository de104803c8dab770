// What the Downloads page shows of the queue, as pure functions of its items.
import type { DownloadItem, DownloadStatus } from '../data/downloads/downloadsStore';

/** "0 B" for nothing; else B, KB, MB, GB or TB, one decimal under 10. */
export function formatDownloadBytes(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '0 B';
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const text = value >= 10 || unit === 0 ? String(Math.round(value)) : (Math.round(value * 10) / 10).toFixed(1);
  return `${text} ${units[unit]}`;
}

/** The counts of the header: completed and canceled items are not counted. */
export function downloadCounts(items: readonly DownloadItem[]): { active: number; queued: number; failed: number } {
  const count = (status: DownloadStatus) => items.filter((i) => i.status === status).length;
  return { active: count('downloading'), queued: count('queued'), failed: count('failed') };
}

/** Whole percent of the announced total, at most 100; nothing without a total above 0. */
export function downloadPercent(item: Pick<DownloadItem, 'downloadedBytes' | 'totalBytes'>): number | undefined {
  if (item.totalBytes === undefined || !(item.totalBytes > 0)) return undefined;
  return Math.min(100, Math.round((item.downloadedBytes / item.totalBytes) * 100));
}

export type BarTone = 'failed' | 'completed' | 'accent';

export function progressBar(item: DownloadItem): { width: string; tone: BarTone } {
  const percent = downloadPercent(item);
  const width =
    item.status === 'completed' ? '100%' : percent !== undefined ? `${percent}%` : item.status === 'downloading' ? '35%' : '0%';
  const tone: BarTone = item.status === 'failed' ? 'failed' : item.status === 'completed' ? 'completed' : 'accent';
  return { width, tone };
}

/** Which of the row's actions fit the item's state. */
export function rowActions(status: DownloadStatus) {
  return {
    reveal: status === 'completed',
    open: status === 'completed',
    retry: status === 'failed' || status === 'canceled',
    cancel: status === 'downloading' || status === 'queued',
    remove: true,
  };
}
