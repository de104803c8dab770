// The sync pack: most settings, the bookmarks, the filter rules with their
// profiles and the active profile, and the metadata of the thread snapshots
// (without their posts), to move a set-up to another installation. Applying
// one replaces the bookmarks, rules and profiles it carries and merges the
// snapshot metadata; a list the pack lacks, or holds as something other than
// a list, leaves the installation's list as it is.
import { useBookmarksStore, type Bookmark, readArchiveMetadata, useArchiveStore, type ArchiveMetadata, type MetadataEntry } from '../library';
import type { FilterRule } from '../filters';
import { loadPatternEngine, useFiltersStore, type FilterProfile } from '../filters';
import { useSettingsStore } from '../../core/settings/settingsStore';
import {
  LEADING_SETTING_KEYS,
  applySettings,
  bookmarkKeyOf,
  importFile,
  isRecord,
  plural,
  readBookmark,
  readFavoriteBoards,
  readFilterProfile,
  readFilterRule,
  readList,
  readSettings,
  refusedRulesNotice,
  storesLoaded,
  type CarriedSetting,
  type ImportResult,
  type JsonRecord,
} from './importedRecords';

/** The settings a pack carries, in the order it writes them. */
export const SYNC_SETTING_KEYS = [
  ...LEADING_SETTING_KEYS,
  'thumbnailOnRight',
  'reduceMotion',
  'autoSaveDyingThreads',
  'defaultBoardViewMode',
  'defaultThreadViewMode',
  'favoriteBoards',
  'selectedSource',
] as const;

/**
 * The order settings are applied in: the source last, so that a pack's
 * `showNsfw` false (which falls back to "4chan") does not undo its source.
 * The favourite boards are set apart.
 */
const APPLIED_SETTINGS = SYNC_SETTING_KEYS.filter((k): k is Exclude<typeof k, 'favoriteBoards'> => k !== 'favoriteBoards');

export interface SyncPack {
  version: 1;
  exportedAt: string;
  settings: Record<(typeof SYNC_SETTING_KEYS)[number], unknown>;
  bookmarks: Bookmark[];
  filters: FilterRule[];
  filterProfiles: FilterProfile[];
  activeFilterProfileId: string | null;
  archiveMetadata: ArchiveMetadata[];
}

export type { ImportResult };

/** The stores applying a pack may change. */
const SYNC_STORES = [useSettingsStore, useBookmarksStore, useFiltersStore, useArchiveStore];

export const INVALID_SYNC_PACK = 'Invalid sync pack.';
export const UNSUPPORTED_SYNC_PACK = 'Unsupported sync pack version.';

export function createSyncPack(): SyncPack {
  const settings = useSettingsStore.getState();
  const { filters, profiles, activeProfileId } = useFiltersStore.getState();
  const picked = {} as SyncPack['settings'];
  for (const key of SYNC_SETTING_KEYS) picked[key] = settings[key];
  return {
    version: 1,
    exportedAt: new Date().toISOString(),
    settings: picked,
    bookmarks: useBookmarksStore.getState().bookmarks.slice(),
    filters: filters.slice(),
    filterProfiles: profiles.slice(),
    activeFilterProfileId: activeProfileId,
    archiveMetadata: useArchiveStore.getState().snapshots.map((s) => ({
      id: s.id,
      boardId: s.boardId,
      threadNo: s.threadNo,
      title: s.title,
      snippet: s.snippet,
      postCount: s.postCount,
      lastPostNo: s.lastPostNo,
      bumpLimit: s.bumpLimit,
      savedAt: s.savedAt,
    })),
  };
}

/** The pack as the clipboard takes it: JSON without white space. */
export const compactSyncPack = (pack: SyncPack = createSyncPack()) => JSON.stringify(pack);
/** The pack as a file holds it: JSON indented by two spaces, no final line feed. */
export const syncPackFileText = (pack: SyncPack = createSyncPack()) => JSON.stringify(pack, null, 2);
/** "driftwell-sync-pack-<UTC date>.json". */
export const syncPackFileName = (now: Date = new Date()) => `driftwell-sync-pack-${now.toISOString().slice(0, 10)}.json`;

/** What a pack will change, read and checked whole before anything is applied. */
interface SyncPlan {
  settings: [CarriedSetting, unknown][];
  favoriteBoards: string[] | null;
  bookmarks: Bookmark[] | null;
  filters: FilterRule[] | null;
  profiles: FilterProfile[] | null;
  /** Absent: the stored active profile stays; a value that is not text is none. */
  activeProfileId?: string | null;
  archive: MetadataEntry[] | null;
  skipped: number;
  /** The patterns of the filter rules left out. */
  refused: string[];
}

function readPack(root: JsonRecord): SyncPlan {
  const skipped = { count: 0 };
  const refused: string[] = [];
  const settings = isRecord(root.settings) ? root.settings : {};
  const plan: SyncPlan = {
    settings: readSettings(settings, APPLIED_SETTINGS),
    favoriteBoards: readFavoriteBoards(settings.favoriteBoards),
    bookmarks: readList(root.bookmarks, readBookmark, bookmarkKeyOf, skipped, 'bookmarks'),
    filters: readList(root.filters, (v) => readFilterRule(v, refused), (r) => r.id, skipped, 'filter rules'),
    profiles: readList(root.filterProfiles, (v) => readFilterProfile(v, skipped, refused), (p) => p.id, skipped, 'filter profiles'),
    archive: readList(root.archiveMetadata, readArchiveMetadata, (m) => m.id, skipped, 'archive records'),
    skipped: 0,
    refused,
  };
  // A pack that names an active profile sets it; an id that is not text names none.
  if ('activeFilterProfileId' in root) {
    const active = root.activeFilterProfileId;
    plan.activeProfileId = typeof active === 'string' ? active : null;
  }
  plan.skipped = skipped.count;
  return plan;
}

function applyPlan(plan: SyncPlan): void {
  applySettings(plan.settings);
  if (plan.favoriteBoards) useSettingsStore.setState({ favoriteBoards: plan.favoriteBoards });
  if (plan.bookmarks) useBookmarksStore.getState().replaceBookmarks(plan.bookmarks);
  const filters: Parameters<ReturnType<typeof useFiltersStore.getState>['replaceFromSync']>[0] = {};
  if (plan.filters) filters.filters = plan.filters;
  if (plan.profiles) filters.profiles = plan.profiles;
  if ('activeProfileId' in plan) filters.activeProfileId = plan.activeProfileId;
  if (Object.keys(filters).length > 0) useFiltersStore.getState().replaceFromSync(filters);
  if (plan.archive) useArchiveStore.getState().mergeMetadataSnapshots(plan.archive);
}

/**
 * Applies the text of a sync pack. The file is read and checked whole first;
 * a file that fails anywhere changes nothing and the error says why.
 */
export function applySyncPack(text: string): ImportResult {
  return importFile(
    text,
    { invalid: INVALID_SYNC_PACK, unsupported: UNSUPPORTED_SYNC_PACK },
    readPack,
    SYNC_STORES,
    (plan) => {
      applyPlan(plan);
      const count = (list: unknown[] | null) => list?.length ?? 0;
      const skipped = plan.skipped > 0 ? ` Skipped ${plural(plan.skipped, 'malformed record')}.` : '';
      const refused = plan.refused.length > 0 ? ` ${refusedRulesNotice(plan.refused)}` : '';
      return `Synced ${plural(count(plan.bookmarks), 'bookmark')}, ${plural(count(plan.filters), 'filter')}, and ${plural(count(plan.archive), 'archive record')}.${skipped}${refused}`;
    },
  );
}

/** `applySyncPack` once the stores it changes have loaded, so nothing it does waits or counts short. */
export async function applySyncPackWhenLoaded(text: string): Promise<ImportResult> {
  // A pack's regex rules are checked by the linear-time engine as they are read.
  await Promise.all([storesLoaded(SYNC_STORES), loadPatternEngine().catch(() => {})]);
  return applySyncPack(text);
}
