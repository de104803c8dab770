import { SETTINGS_DEFAULTS_REVISION, type AppSettings } from './appSettings';
import { normalizeBoardViewMode, normalizeLanguage, normalizeThreadViewMode } from './normalizers';

/**
 * Brings a loaded settings record up to date. `stored` is what the file held
 * (possibly nothing), `merged` the state with the stored fields laid over it.
 * Records from before revision 2 get the newer defaults for the thread page's
 * extras; the three normalised keys are always brought into their value sets,
 * and a source other than 4chan is kept only while NSFW content is shown (the
 * only state in which the user can pick one).
 */
export function migrateSettings<T extends AppSettings>(stored: Partial<AppSettings> | undefined, merged: T): T {
  const s = stored ?? {};
  const next = { ...merged };
  const revision = typeof s.defaultsRevision === 'number' ? s.defaultsRevision : 0;
  if (revision < SETTINGS_DEFAULTS_REVISION) {
    if (s.autoplayVideos == null || s.autoplayVideos === true) next.autoplayVideos = false;
    if (s.showThreadLifetime == null || s.showThreadLifetime === true) next.showThreadLifetime = false;
    if (s.showThreadMinimap == null) next.showThreadMinimap = false;
    if (s.showThreadScrollButtons == null) next.showThreadScrollButtons = false;
    next.defaultsRevision = SETTINGS_DEFAULTS_REVISION;
  }
  next.defaultBoardViewMode = normalizeBoardViewMode(next.defaultBoardViewMode);
  next.defaultThreadViewMode = normalizeThreadViewMode(next.defaultThreadViewMode);
  next.translationTargetLanguage = normalizeLanguage(next.translationTargetLanguage);
  if (!next.showNsfw) next.selectedSource = '4chan';
  return next;
}
