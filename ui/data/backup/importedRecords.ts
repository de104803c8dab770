// Reading a sync pack or backup file that came from elsewhere. Such a file is
// untrusted: it is parsed and checked whole before anything is applied, every
// record is rebuilt from the fields of its kind with their types (a record of
// the wrong shape is dropped and counted), and the result holds plain values
// only, so nothing read here can make a later render throw.
import type { Bookmark } from '../library';
import { FILTER_TYPES, validateFilterPattern, type FilterRule } from '../filters';
import type { FilterProfile } from '../filters';
import type { AppSettings } from '../../core/settings/appSettings';
import type { Hydration } from '../../core/persist/persistedStore';
import { useSettingsStore, type SettingsState } from '../../core/settings/settingsStore';

/** The largest file taken in; a bigger one is refused before it is read. */
export const MAX_IMPORT_BYTES = 16 * 1024 * 1024;
export const TOO_LARGE_REASON = 'The file is larger than 16 MiB.';

export type JsonRecord = Record<string, unknown>;

export const isRecord = (v: unknown): v is JsonRecord => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The texts a file kind answers with. */
export interface FileKindTexts {
  invalid: string;
  unsupported: string;
}

export type ParsedFile = { ok: true; root: JsonRecord } | { ok: false; error: string };

function describeVersion(root: unknown): string {
  if (!isRecord(root)) {
    const kind = Array.isArray(root) ? 'a list' : typeof root === 'string' ? 'a text' : typeof root === 'number' ? 'a number' : 'true or false';
    return `The file holds ${kind}, not an object with a version.`;
  }
  if (root.version === undefined) return 'The file gives no version.';
  return `The file gives the version ${JSON.stringify(root.version)}; this installation reads version 1.`;
}

/**
 * Parses a file's text and checks its version. The error is the kind's own
 * text followed by the reason.
 */
export function parseVersionedFile(text: unknown, texts: FileKindTexts): ParsedFile {
  const fail = (message: string, reason: string): ParsedFile => ({ ok: false, error: `${message} ${reason}` });
  if (typeof text !== 'string' || text.trim() === '') return fail(texts.invalid, 'The file is empty.');
  if (text.length > MAX_IMPORT_BYTES) return fail(texts.invalid, TOO_LARGE_REASON);
  let root: unknown;
  try {
    root = JSON.parse(text);
  } catch {
    return fail(texts.invalid, 'The file is not valid JSON.');
  }
  if (root === null) return fail(texts.invalid, 'The file holds null.');
  if (!isRecord(root) || root.version !== 1) return fail(texts.unsupported, describeVersion(root));
  return { ok: true, root };
}

// ---- field checks ------------------------------------------------------------

const nonEmptyText = (v: unknown): v is string => typeof v === 'string' && v !== '';
const positiveInteger = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v) && v > 0;
/** A time in milliseconds that a date can hold. */
export const isTime = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && Math.abs(v) <= 8.64e15;

/** A field that may be absent; when present it must pass the check. */
const absentOr = (v: unknown, check: (v: unknown) => boolean) => v === undefined || check(v);

// ---- records -----------------------------------------------------------------

export function readBookmark(v: unknown): Bookmark | null {
  if (!isRecord(v)) return null;
  const { boardId, threadNo, postNo, timestamp } = v;
  if (!nonEmptyText(boardId) || !positiveInteger(threadNo) || !positiveInteger(postNo) || !isTime(timestamp)) return null;
  if (!absentOr(v.id, nonEmptyText) || !absentOr(v.postSnippet, (s) => typeof s === 'string')) return null;
  // No picture may be written as null.
  if (!absentOr(v.thumbnailUrl ?? undefined, (s) => typeof s === 'string')) return null;
  return {
    id: (v.id as string | undefined) ?? `${boardId}/${postNo}`,
    boardId,
    threadNo,
    postNo,
    timestamp,
    ...(nonEmptyText(v.thumbnailUrl) ? { thumbnailUrl: v.thumbnailUrl } : {}),
    postSnippet: (v.postSnippet as string | undefined) ?? '',
  };
}

export const bookmarkKeyOf = (b: Bookmark) => `${b.boardId}/${b.postNo}`;

const FILTER_ACTIONS = ['hide', 'highlight'] as const;

/**
 * Marks a record that is well formed but not taken in, and counted by its
 * reader on its own: a filter rule whose pattern the filters cannot use.
 */
export const LEFT_OUT = Symbol('left out');

/**
 * A filter rule as the filter store would hold it. A regular expression the
 * filters cannot run (one that does not compile or cannot run safely) is
 * kept as it came, inert (it matches nothing and its card says why), and its
 * pattern added to `refused` for the notice.
 */
export function readFilterRule(v: unknown, refused: string[] = []): FilterRule | typeof LEFT_OUT | null {
  if (!isRecord(v)) return null;
  const { id, enabled, type, action, pattern } = v;
  if (!nonEmptyText(id) || typeof enabled !== 'boolean' || typeof pattern !== 'string') return null;
  if (!(FILTER_TYPES as readonly unknown[]).includes(type) || !(FILTER_ACTIONS as readonly unknown[]).includes(action)) return null;
  if (!absentOr(v.caseSensitive, (c) => typeof c === 'boolean')) return null;
  const rule: FilterRule = { id, enabled, type: type as FilterRule['type'], action: action as FilterRule['action'], pattern: pattern.trim() };
  if (typeof v.caseSensitive === 'boolean') rule.caseSensitive = v.caseSensitive;
  if (validateFilterPattern(rule.type, rule.pattern, rule.caseSensitive)) refused.push(rule.pattern);
  return rule;
}

/** A filter profile; its own rules are read one by one, and the ones that fail are left out. */
export function readFilterProfile(v: unknown, skipped: { count: number }, refused: string[] = []): FilterProfile | null {
  if (!isRecord(v)) return null;
  const { id, name, filters, createdAt, updatedAt } = v;
  if (!nonEmptyText(id) || typeof name !== 'string' || !Array.isArray(filters) || !isTime(createdAt) || !isTime(updatedAt)) return null;
  const rules = readList(filters, (r) => readFilterRule(r, refused), (r) => r.id, skipped);
  return { id, name, filters: rules ?? [], createdAt, updatedAt };
}

/**
 * The records of a list that read well, the first of each key only; each one
 * dropped adds to `skipped.count` (one its reader leaves out on purpose,
 * `LEFT_OUT`, is counted there). A value that is no list gives null (the
 * stored list stays as it is). A named list that is not empty but of which no
 * record reads throws `UnreadableListError`: such a file was not written by
 * this application, and replacing a list with nothing would lose it.
 */
export function readList<T>(
  value: unknown,
  read: (v: unknown) => T | typeof LEFT_OUT | null,
  keyOf: (record: T) => string,
  skipped: { count: number },
  name?: string,
): T[] | null {
  if (!Array.isArray(value)) return null;
  const seen = new Set<string>();
  const out: T[] = [];
  let leftOut = 0;
  for (const raw of value) {
    const record = read(raw);
    if (record === LEFT_OUT) {
      leftOut += 1;
      continue;
    }
    if (record === null || seen.has(keyOf(record))) {
      skipped.count += 1;
      continue;
    }
    seen.add(keyOf(record));
    out.push(record);
  }
  if (name !== undefined && out.length === 0 && value.length > leftOut) throw new UnreadableListError(name, value.length);
  return out;
}

/** A non-empty list of a file of which no record could be read. */
export class UnreadableListError extends Error {
  constructor(readonly list: string, readonly size: number) {
    super(`None of the file's ${plural(size, list.replace(/s$/, ''), list)} could be read.`);
  }
}

// ---- settings ----------------------------------------------------------------

export type SettingKind = 'string' | 'boolean' | 'number';

/** Settings that a file carries, with the JSON type a value needs to be applied. */
export const SETTING_KINDS = {
  theme: 'string',
  accentColor: 'string',
  trueBlackMode: 'boolean',
  showNsfw: 'boolean',
  blurNsfw: 'boolean',
  textOnlyMode: 'boolean',
  fontScale: 'number',
  lineHeight: 'number',
  fontDesign: 'string',
  autoplayVideos: 'boolean',
  autoplayGifs: 'boolean',
  playVideoWithAudio: 'boolean',
  showLinkPreviews: 'boolean',
  autoTranslatePosts: 'boolean',
  translationTargetLanguage: 'string',
  highlightGets: 'boolean',
  showThreadLifetime: 'boolean',
  showThreadMinimap: 'boolean',
  showThreadScrollButtons: 'boolean',
  reduceMotion: 'boolean',
  autoSaveDyingThreads: 'boolean',
  thumbnailOnRight: 'boolean',
  restoreNavigation: 'boolean',
  defaultBoardViewMode: 'string',
  defaultThreadViewMode: 'string',
  useTriPaneLayout: 'boolean',
  sidebarCollapsed: 'boolean',
  selectedSource: 'string',
} as const satisfies Partial<Record<keyof AppSettings, SettingKind>>;

export type CarriedSetting = keyof typeof SETTING_KINDS;

/** The settings both files begin with, in their order. */
export const LEADING_SETTING_KEYS = [
  'theme',
  'accentColor',
  'trueBlackMode',
  'showNsfw',
  'blurNsfw',
  'textOnlyMode',
  'fontScale',
  'lineHeight',
  'fontDesign',
  'autoplayVideos',
  'autoplayGifs',
  'playVideoWithAudio',
  'showLinkPreviews',
  'autoTranslatePosts',
  'translationTargetLanguage',
  'highlightGets',
  'showThreadLifetime',
  'showThreadMinimap',
  'showThreadScrollButtons',
] as const;

/**
 * Whether a value may be handed to the setting's setter: the JSON type of the
 * setting, and for the number settings finite and positive (the Settings
 * page's sliders clamp what they show, the setters refuse the rest).
 */
export function settingValueFits(key: CarriedSetting, value: unknown): boolean {
  const kind: SettingKind = SETTING_KINDS[key];
  if (kind === 'number') return typeof value === 'number' && Number.isFinite(value) && value > 0;
  return typeof value === kind;
}

type SetterName = { [K in keyof SettingsState]: K extends `set${string}` ? K : never }[keyof SettingsState];

/** The settings store's setter of a carried setting: "set" and the key with a capital. */
export const setterOf = (key: CarriedSetting) => `set${key[0].toUpperCase()}${key.slice(1)}` as SetterName;

/** The settings of a file's `settings` object that fit, in the order of `keys`. */
export function readSettings(settings: unknown, keys: readonly CarriedSetting[]): [CarriedSetting, unknown][] {
  if (!isRecord(settings)) return [];
  const out: [CarriedSetting, unknown][] = [];
  for (const key of keys) {
    if (Object.hasOwn(settings, key) && settingValueFits(key, settings[key])) out.push([key, settings[key]]);
  }
  return out;
}

/** Favourite boards from a file: the non-empty texts, each once, in order; null when the value is no list. */
export function readFavoriteBoards(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  return [...new Set(value.filter(nonEmptyText))];
}

/** "1 bookmark", "2 bookmarks". */
export const plural = (n: number, one: string, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

/** The notice for filter rules kept inert because of their pattern; empty when there are none. */
export function refusedRulesNotice(patterns: string[]): string {
  if (patterns.length === 0) return '';
  const shown = patterns.slice(0, 3).map((p) => JSON.stringify(p));
  const more = patterns.length > 3 ? ` and ${patterns.length - 3} more` : '';
  return `Kept ${plural(patterns.length, 'filter rule')} whose pattern filters cannot use, matching nothing (each says why in Settings): ${shown.join(', ')}${more}.`;
}

// ---- applying -------------------------------------------------------------------

export type ImportResult = { success: true; summary: string } | { success: false; error: string };

export interface ImportedStore {
  getState(): object;
  setState(state: object, replace: true): void;
  hydration: Hydration;
}

/** Resolves once every store named has loaded its stored value (or failed to). */
export async function storesLoaded(stores: readonly ImportedStore[]): Promise<void> {
  await Promise.all(stores.map((s) => s.hydration.settled));
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * Imports a file's text: parses it and checks its version, reads it whole
 * into a plan (`read`), then applies the plan (`apply`, which answers the
 * summary). A file refused at any point changes nothing and the error says
 * why; should `apply` throw, every store named is put back as it was before
 * its first change, so a file is applied whole or not at all.
 */
export function importFile<P>(
  text: unknown,
  texts: FileKindTexts,
  read: (root: JsonRecord) => P,
  stores: readonly ImportedStore[],
  apply: (plan: P) => string,
): ImportResult {
  const parsed = parseVersionedFile(text, texts);
  if (!parsed.ok) return { success: false, error: parsed.error };
  let plan: P;
  try {
    plan = read(parsed.root);
  } catch (error) {
    if (error instanceof UnreadableListError) return { success: false, error: `${texts.invalid} ${error.message}` };
    throw error;
  }
  const before = stores.map((s) => s.getState());
  try {
    return { success: true, summary: apply(plan) };
  } catch (error) {
    stores.forEach((s, i) => s.setState(before[i], true));
    return { success: false, error: `${texts.invalid} Applying it failed (${messageOf(error)}); nothing was changed.` };
  }
}

/** Hands each setting to its setter, so the settings store's own rules apply. */
export function applySettings(settings: readonly [CarriedSetting, unknown][]): void {
  for (const [key, value] of settings) (useSettingsStore.getState()[setterOf(key)] as (v: unknown) => void)(value);
}
