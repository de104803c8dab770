// The backup file: the settings and the personal lists as one JSON file.
// Restoring reads only the settings and the bookmarks: settings are
// overwritten, bookmarks not yet held are added, nothing is removed. The
// history, filter rules, saved searches and hidden posts the file also holds
// stay as the installation has them, and the result says so.
import { useBookmarksStore, type Bookmark, useHiddenPostsStore, type HiddenPost, useHistoryStore, type HistoryEntry, useStatsStore } from '../library';
import type { FilterRule } from '../filters';
import { useFiltersStore, useFilterWatcherStore, type WatcherPattern } from '../filters';
import { useSettingsStore } from '../../core/settings/settingsStore';
import {
  LEADING_SETTING_KEYS,
  applySettings,
  bookmarkKeyOf,
  importFile,
  isRecord,
  plural,
  readBookmark,
  readList,
  readSettings,
  storesLoaded,
  type CarriedSetting,
  type ImportResult,
  type JsonRecord,
} from './importedRecords';

/** The settings a backup carries, in the order it writes them; `statsTrackingEnabled` follows. */
export const BACKUP_SETTING_KEYS = [
  ...LEADING_SETTING_KEYS,
  'reduceMotion',
  'autoSaveDyingThreads',
  'thumbnailOnRight',
  'restoreNavigation',
  'defaultBoardViewMode',
  'defaultThreadViewMode',
  'favoriteBoards',
  'useTriPaneLayout',
  'sidebarCollapsed',
] as const;

/** The favourite boards are written but never restored. */
const RESTORED_SETTINGS = BACKUP_SETTING_KEYS.filter((k): k is Exclude<typeof k, 'favoriteBoards'> => k !== 'favoriteBoards');

/** The lists a backup holds that restoring leaves alone, with the names the result uses. */
const UNRESTORED_LISTS = [
  ['history', 'history'],
  ['filters', 'filter rules'],
  ['filterWatcherPatterns', 'saved searches'],
  ['hiddenPosts', 'hidden posts'],
] as const;

export interface BackupFile {
  version: 1;
  exportedAt: string;
  settings: Record<(typeof BACKUP_SETTING_KEYS)[number] | 'statsTrackingEnabled', unknown>;
  bookmarks: Bookmark[];
  history: HistoryEntry[];
  filters: FilterRule[];
  filterWatcherPatterns: WatcherPattern[];
  hiddenPosts: HiddenPost[];
}

/** The stores restoring may change. */
const BACKUP_STORES = [useSettingsStore, useStatsStore, useBookmarksStore];

export const INVALID_BACKUP = 'Invalid backup file.';
export const UNSUPPORTED_BACKUP = 'Unsupported backup version.';
export const BACKUP_RESTORED = 'Backup restored successfully.';

export function createBackup(): BackupFile {
  const settings = useSettingsStore.getState();
  const picked = {} as BackupFile['settings'];
  for (const key of BACKUP_SETTING_KEYS) picked[key] = settings[key];
  picked.statsTrackingEnabled = useStatsStore.getState().trackingEnabled;
  return {
    version: 1,
    exportedAt: new Date().toISOString(),
    settings: picked,
    bookmarks: useBookmarksStore.getState().bookmarks.slice(),
    history: useHistoryStore.getState().entries.slice(),
    filters: useFiltersStore.getState().filters.slice(),
    filterWatcherPatterns: useFilterWatcherStore.getState().patterns.slice(),
    hiddenPosts: useHiddenPostsStore.getState().hiddenPosts.slice(),
  };
}

/** The backup as its file holds it: JSON indented by two spaces, no final line feed. */
export const backupFileText = (backup: BackupFile = createBackup()) => JSON.stringify(backup, null, 2);
/** "driftwell-backup-<UTC date>.json". */
export const backupFileName = (now: Date = new Date()) => `driftwell-backup-${now.toISOString().slice(0, 10)}.json`;

interface BackupPlan {
  settings: [CarriedSetting, unknown][];
  tracking: boolean | null;
  bookmarks: Bookmark[] | null;
  skipped: number;
  /** The names of the lists the file holds entries of that are not restored. */
  leftAlone: string[];
}

function readBackup(root: JsonRecord): BackupPlan {
  const skipped = { count: 0 };
  const settings = isRecord(root.settings) ? root.settings : {};
  return {
    settings: readSettings(settings, RESTORED_SETTINGS),
    tracking: typeof settings.statsTrackingEnabled === 'boolean' ? settings.statsTrackingEnabled : null,
    bookmarks: readList(root.bookmarks, readBookmark, bookmarkKeyOf, skipped, 'bookmarks'),
    skipped: skipped.count,
    leftAlone: UNRESTORED_LISTS.filter(([key]) => Array.isArray(root[key]) && root[key].length > 0).map(([, name]) => name),
  };
}

/** "a", "a and b", "a, b and c". */
const listed = (names: string[]) => (names.length < 2 ? names.join('') : `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`);

function summaryOf(plan: BackupPlan, added: number): string {
  const settings = plan.settings.length + (plan.tracking === null ? 0 : 1);
  const held = (plan.bookmarks?.length ?? 0) - added;
  const parts = [
    `${BACKUP_RESTORED} Applied ${plural(settings, 'setting')} and added ${plural(added, 'bookmark')}` +
      (held > 0 ? ` (${plural(held, 'was', 'were')} already saved).` : '.'),
  ];
  if (plan.skipped > 0) parts.push(`Skipped ${plural(plan.skipped, 'malformed record')}.`);
  if (plan.leftAlone.length > 0) {
    const names = listed(plan.leftAlone);
    parts.push(`${names[0].toUpperCase()}${names.slice(1)} in the file ${plan.leftAlone.length === 1 && !names.endsWith('s') ? 'is' : 'are'} not restored.`);
  }
  return parts.join(' ');
}

/**
 * Applies the text of a backup file: settings of the right type through their
 * setters, then the bookmarks not yet held (one change of the bookmark store).
 * The file is read and checked whole first; a file that fails anywhere
 * changes nothing and the error says why. On success `summary` says what was
 * restored.
 */
export function restoreBackup(text: string): ImportResult {
  return importFile(
    text,
    { invalid: INVALID_BACKUP, unsupported: UNSUPPORTED_BACKUP },
    readBackup,
    BACKUP_STORES,
    (plan) => {
      applySettings(plan.settings);
      if (plan.tracking !== null) useStatsStore.getState().setTrackingEnabled(plan.tracking);
      const added = plan.bookmarks ? useBookmarksStore.getState().addBookmarks(plan.bookmarks) : 0;
      return summaryOf(plan, added);
    },
  );
}

/** `restoreBackup` once the stores it changes have loaded, so the bookmarks it adds are counted. */
export async function restoreBackupWhenLoaded(text: string): Promise<ImportResult> {
  await storesLoaded(BACKUP_STORES);
  return restoreBackup(text);
}
