// Saving a text the page made (an export, a backup, a sync pack) as a file:
// the web view downloads a temporary object URL of it, and the host saves it
// into the Downloads folder under a name that replaces no file, then tells
// the page where it went ("page-files://saved") or why it failed
// ("page-files://failed"). The object URL is revoked only once that answer
// has come (or after a long wait without one), never while the host may
// still be reading it. Each outcome is shown by the saved-file notice.
import { create } from 'zustand';
import { platformService } from '../platformService';

export const PAGE_FILE_SAVED = 'page-files://saved';
export const PAGE_FILE_FAILED = 'page-files://failed';
/** How long an object URL is kept for a save the host never answers. */
export const SAVE_ANSWER_TIMEOUT_MS = 120_000;
const NOTICE_MS = 8000;

export interface SavedFileOutcome {
  fileName: string;
  /** Where the file now is, when it was saved. */
  path?: string;
  error?: string;
}

interface SaveAnswer {
  url?: string;
  file_name?: string;
  path?: string;
  error?: string;
}

export interface SavedFileNoticeState {
  notices: (SavedFileOutcome & { id: number })[];
  dismiss(id: number): void;
}

let nextNotice = 1;
export const useSavedFileNotices = create<SavedFileNoticeState>()((set) => ({
  notices: [],
  dismiss: (id) => set((s) => ({ notices: s.notices.filter((n) => n.id !== id) })),
}));

function notify(outcome: SavedFileOutcome): void {
  const id = nextNotice++;
  useSavedFileNotices.setState((s) => ({ notices: [...s.notices.slice(-2), { ...outcome, id }] }));
  setTimeout(() => useSavedFileNotices.getState().dismiss(id), NOTICE_MS);
}

/** The last segment of a path. */
export function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

interface Pending {
  fileName: string;
  finish(outcome: SavedFileOutcome): void;
}

const pending = new Map<string, Pending>();
let listening: Promise<void> | null = null;

function answer(payload: unknown, saved: boolean): void {
  const a = (payload ?? {}) as SaveAnswer;
  const url = typeof a.url === 'string' ? a.url : '';
  const waiting = pending.get(url);
  if (!waiting) return;
  if (saved && typeof a.path === 'string') waiting.finish({ fileName: baseName(a.path), path: a.path });
  else waiting.finish({ fileName: waiting.fileName, error: typeof a.error === 'string' ? a.error : 'the save failed' });
}

function listenOnce(): Promise<void> {
  listening ??= Promise.all([
    platformService.listen(PAGE_FILE_SAVED, (p) => answer(p, true)),
    platformService.listen(PAGE_FILE_FAILED, (p) => answer(p, false)),
  ]).then(
    () => undefined,
    (error: unknown) => {
      listening = null;
      throw error;
    },
  );
  return listening;
}

/**
 * Saves text as a file in the Downloads folder. Resolves with where it went
 * or why it did not; never rejects. The outcome is also shown to the user.
 */
export async function saveTextFile(content: string, fileName: string, mimeType: string): Promise<SavedFileOutcome> {
  let outcome: SavedFileOutcome;
  try {
    await listenOnce();
    outcome = await new Promise<SavedFileOutcome>((resolve) => {
      // UTF-8 without a byte order mark.
      const url = URL.createObjectURL(new Blob([content], { type: mimeType }));
      const timer = setTimeout(
        () => finish({ fileName, error: 'the save did not finish' }),
        SAVE_ANSWER_TIMEOUT_MS,
      );
      function finish(result: SavedFileOutcome) {
        clearTimeout(timer);
        pending.delete(url);
        URL.revokeObjectURL(url);
        resolve(result);
      }
      pending.set(url, { fileName, finish });
      const link = document.createElement('a');
      link.href = url;
      link.download = fileName;
      link.style.display = 'none';
      document.body.appendChild(link);
      link.click();
      link.remove();
    });
  } catch (error) {
    outcome = { fileName, error: error instanceof Error ? error.message : String(error) };
  }
  notify(outcome);
  return outcome;
}

/** Shows the saved file in the file manager. */
export async function revealSavedFile(path: string): Promise<void> {
  await platformService.invoke('opener|reveal_item_in_dir', { path });
}
