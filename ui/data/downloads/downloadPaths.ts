// Where a download goes: the user's folder (or Downloads/Driftwell), then,
// when sorting by type is on, the folder of the medium's kind.
import type { AppSettings } from '../../core/settings/appSettings';
import { sanitizeFileName, type DownloadKind } from './fileNames';
import { joinPath, userDownloadsFolder } from './nativeDownloads';

type FolderSettings = Pick<
  AppSettings,
  'downloadsDirectory' | 'downloadsSortByType' | 'downloadsImagesFolder' | 'downloadsVideosFolder' | 'downloadsOtherFolder'
>;

/** "Driftwell" inside the user's Downloads folder; null when the system cannot say where that is. */
export async function defaultDownloadsFolder(): Promise<string | null> {
  try {
    return await joinPath(await userDownloadsFolder(), 'Driftwell');
  } catch {
    return null;
  }
}

/** The folder the user chose, trimmed; null when none is set or the setting is blank. */
export function chosenDownloadsFolder(directory: string | null | undefined): string | null {
  const chosen = typeof directory === 'string' ? directory.trim() : '';
  return chosen === '' ? null : chosen;
}

const typeFolderDefaults: Record<DownloadKind, string> = { image: 'Images', video: 'Videos', other: 'Other' };

function typeFolder(kind: DownloadKind, settings: Partial<FolderSettings>): string {
  const stored =
    kind === 'image' ? settings.downloadsImagesFolder : kind === 'video' ? settings.downloadsVideosFolder : settings.downloadsOtherFolder;
  const trimmed = typeof stored === 'string' ? stored.trim() : '';
  return trimmed || typeFolderDefaults[kind];
}

/**
 * The destination of a download. A failing join of the path service is not
 * caught: the caller's request fails with it.
 */
export async function resolveDownloadPath(
  filename: string,
  kind: DownloadKind,
  settings: Partial<FolderSettings>,
): Promise<string> {
  const name = sanitizeFileName(filename);
  const base = chosenDownloadsFolder(settings.downloadsDirectory) ?? (await defaultDownloadsFolder());
  if (!base) return name;
  if (settings.downloadsSortByType === false) return joinPath(base, name);
  return joinPath(base, typeFolder(kind, settings), name);
}
