// The download queue: media handed over by posts, catalog cards and the
// media viewer, at most two downloading at once, the newest waiting item
// first. Lives in memory only; every page load starts with an empty queue.
//
// Each attempt of an item runs under its own native id (the item's id for
// the first, a new one for every retry), so the late events of a cancelled
// attempt never touch the retry that follows it, nor any other item.
import { create } from 'zustand';
import { randomUuid } from '../../core/net/randomUuid';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { resolveDownloadPath } from './downloadPaths';
import { fileNameFromUrl, kindFromName, type DownloadKind } from './fileNames';
import { cancelNativeDownload, dropRefusedToken, isTokenRefusal, revealPath, startNativeDownload } from './nativeDownloads';
import { showToast } from '../../core/toastStore';

export type { DownloadKind } from './fileNames';

export type DownloadStatus = 'queued' | 'downloading' | 'completed' | 'failed' | 'canceled';

export interface DownloadRequest {
  url: string;
  filename?: string;
  kindHint?: DownloadKind;
}

export interface DownloadItem {
  id: string;
  url: string;
  /** The name shown: the requested name trimmed, or the address's last piece; not sanitised. */
  filename: string;
  destPath: string;
  status: DownloadStatus;
  downloadedBytes: number;
  totalBytes?: number;
  createdAt: number;
  startedAt?: number;
  finishedAt?: number;
  error?: string;
  /** The native id of the item's current attempt; absent until it first starts. */
  attemptId?: string;
}

export interface DownloadsState {
  items: DownloadItem[];
  maxConcurrent: number;
  enqueue(request: DownloadRequest): Promise<void>;
  cancel(id: string): Promise<void>;
  retry(id: string): Promise<void>;
  remove(id: string): void;
  clearCompleted(): void;
  _startQueuedIfPossible(): Promise<void>;
  /** The event actions take the native id of an attempt. */
  _markProgress(id: string, downloadedBytes: number, totalBytes?: number | null): void;
  _markCompleted(id: string, path: string, totalBytes?: number | null): void;
  _markFailed(id: string, error: string): void;
  _markCancelled(id: string): void;
}

/** The last piece of a path, whichever separator it uses. */
export function pathBaseName(path: string): string {
  return path.split(/[\\/]/).filter(Boolean).at(-1) ?? path;
}

/** A finished download says so, with its file's name and a way to it. */
function announceSaved(path: string): void {
  showToast(`Downloaded ${pathBaseName(path)}`, { label: 'Reveal', run: () => void revealPath(path).catch(() => undefined) });
}

/** A random UUID, else "d_", the time in base 36, "_" and up to 8 random base-36 digits. */
export function newDownloadId(): string {
  return randomUuid() ?? `d_${Date.now().toString(36)}_${Math.random().toString(36).slice(2, 10)}`;
}

export function errorText(cause: unknown): string {
  if (cause instanceof Error) return cause.message;
  if (cause && typeof cause === 'object' && typeof (cause as { message?: unknown }).message === 'string') {
    return (cause as { message: string }).message;
  }
  return String(cause);
}

// Start commands not yet answered, by attempt id: a cancel waits for its
// attempt's start, so the native side knows the id it is asked to cancel.
const pendingStarts = new Map<string, Promise<unknown>>();
// Attempts a run has chosen and marked but not sent yet (it sends them one
// after another): a cancel or removal in that window wins, and the attempt is
// never sent.
const unsentStarts = new Set<string>();
// The proxy token each attempt was started with, by attempt id.
const attemptTokens = new Map<string, string>();
// Items already started again once with a new token after a refused one: a
// second refusal is their failure. A retry by the user clears the mark.
const renewedItems = new Set<string>();

export const useDownloadsStore = create<DownloadsState>()((set, get) => {
  const update = (match: (item: DownloadItem) => boolean, change: (item: DownloadItem) => Partial<DownloadItem>) =>
    set((state) => ({ items: state.items.map((item) => (match(item) ? { ...item, ...change(item) } : item)) }));
  const byAttempt = (attemptId: string) => (item: DownloadItem) => item.attemptId === attemptId;
  const kickStart = () => void get()._startQueuedIfPossible();

  return {
    items: [],
    maxConcurrent: 2,

    async enqueue(request) {
      const filename = (request.filename?.trim() || fileNameFromUrl(request.url)).trim() || 'download';
      const kind = request.kindHint ?? kindFromName(filename) ?? kindFromName(request.url) ?? 'other';
      const destPath = await resolveDownloadPath(filename, kind, useSettingsStore.getState());
      const item: DownloadItem = {
        id: newDownloadId(),
        url: request.url,
        filename,
        destPath,
        status: 'queued',
        downloadedBytes: 0,
        createdAt: Date.now(),
      };
      set((state) => ({ items: [item, ...state.items] }));
      await get()._startQueuedIfPossible();
    },

    async _startQueuedIfPossible() {
      // Choosing and marking happen in one step, with no wait in between, so
      // overlapping runs never pick one item twice or exceed the limit.
      const { items, maxConcurrent } = get();
      const free = Math.max(0, maxConcurrent - items.filter((i) => i.status === 'downloading').length);
      if (free === 0) return;
      const chosen = items.filter((i) => i.status === 'queued').slice(0, free);
      if (chosen.length === 0) return;
      const startedAt = Date.now();
      const attempts = new Map(chosen.map((item) => [item.id, item.attemptId ? newDownloadId() : item.id]));
      set((state) => ({
        items: state.items.map((item) =>
          attempts.has(item.id)
            ? { ...item, status: 'downloading', startedAt, error: undefined, attemptId: attempts.get(item.id) }
            : item,
        ),
      }));
      for (const attemptId of attempts.values()) unsentStarts.add(attemptId);
      for (const item of chosen) {
        const attemptId = attempts.get(item.id)!;
        const stillWanted = unsentStarts.delete(attemptId) && get().items.some(byAttempt(attemptId));
        if (!stillWanted) continue;
        const started = startNativeDownload(attemptId, item.url, item.destPath, (token) => attemptTokens.set(attemptId, token));
        pendingStarts.set(attemptId, started);
        try {
          await started;
        } catch (cause) {
          attemptTokens.delete(attemptId);
          update(byAttempt(attemptId), () => ({ status: 'failed', error: errorText(cause), finishedAt: Date.now() }));
        } finally {
          pendingStarts.delete(attemptId);
        }
      }
    },

    async cancel(id) {
      const item = get().items.find((i) => i.id === id);
      if (!item) return;
      if (item.status === 'downloading' && item.attemptId && unsentStarts.delete(item.attemptId)) {
        // Chosen but not sent yet: nothing to ask the native side.
        update(byAttempt(item.attemptId), () => ({ status: 'canceled', finishedAt: Date.now() }));
      } else if (item.status === 'downloading' && item.attemptId) {
        const attemptId = item.attemptId;
        await pendingStarts.get(attemptId)?.catch(() => undefined);
        // A start that was refused has settled the attempt already.
        const now = get().items.find((i) => i.id === id);
        if (now?.attemptId === attemptId && now.status === 'downloading') {
          await cancelNativeDownload(attemptId);
          // Only while the attempt has not ended meanwhile: a final event that
          // came first stands.
          update(
            (i) => i.attemptId === attemptId && i.status === 'downloading',
            () => ({ status: 'canceled', finishedAt: Date.now() }),
          );
        }
      } else if (item.status === 'queued') {
        update((i) => i.id === id, () => ({ status: 'canceled', finishedAt: Date.now() }));
      }
      await get()._startQueuedIfPossible();
    },

    async retry(id) {
      const item = get().items.find((i) => i.id === id);
      if (!item || item.status === 'downloading') return;
      renewedItems.delete(id);
      update(
        (i) => i.id === id,
        () => ({
          status: 'queued',
          downloadedBytes: 0,
          createdAt: Date.now(),
          totalBytes: undefined,
          error: undefined,
          startedAt: undefined,
          finishedAt: undefined,
        }),
      );
      await get()._startQueuedIfPossible();
    },

    remove(id) {
      const attemptId = get().items.find((i) => i.id === id)?.attemptId;
      if (attemptId) unsentStarts.delete(attemptId);
      set((state) => ({ items: state.items.filter((i) => i.id !== id) }));
    },

    clearCompleted() {
      set((state) => ({ items: state.items.filter((i) => i.status !== 'completed') }));
    },

    _markProgress(id, downloadedBytes, totalBytes) {
      update(byAttempt(id), (item) => ({ downloadedBytes, totalBytes: totalBytes ?? item.totalBytes }));
    },

    _markCompleted(id, path, totalBytes) {
      attemptTokens.delete(id);
      const done = get().items.find(byAttempt(id));
      if (done && done.status === 'downloading') announceSaved(path || done.destPath);
      update(byAttempt(id), (item) => ({
        status: 'completed',
        destPath: path || item.destPath,
        totalBytes: totalBytes ?? item.totalBytes,
        finishedAt: Date.now(),
      }));
      kickStart();
    },

    _markFailed(id, error) {
      const token = attemptTokens.get(id);
      attemptTokens.delete(id);
      const failed = get().items.find(byAttempt(id));
      // The proxy refused the token (it restarted, or revoked it): the item
      // waits again, and its next attempt goes with a new token.
      if (failed?.status === 'downloading' && token !== undefined && isTokenRefusal(error) && !renewedItems.has(failed.id)) {
        renewedItems.add(failed.id);
        dropRefusedToken(token);
        update(byAttempt(id), () => ({ status: 'queued', downloadedBytes: 0, totalBytes: undefined, startedAt: undefined }));
        kickStart();
        return;
      }
      if (failed && failed.status === 'downloading') showToast(`Could not download ${failed.filename}`);
      update(byAttempt(id), () => ({ status: 'failed', error, finishedAt: Date.now() }));
      kickStart();
    },

    _markCancelled(id) {
      attemptTokens.delete(id);
      update(byAttempt(id), () => ({ status: 'canceled', finishedAt: Date.now() }));
      kickStart();
    },
  };
});
