import { useBookmarksStore, useHiddenPostsStore, useHistoryStore, useStatsSummary } from '../../../data/library';
import { persistKeys } from '../../../core/persist/persistKeys';
import { SettingRow, SettingsSection, ToggleSwitch, buttonStyles } from '../rows';
import { countText } from '../../../core/countText';

/** The page's reload, replaceable in tests. */
export const pageReload = { run: () => window.location.reload() };

/** Forgets the local-storage copy of the saved searches and starts the page afresh. */
function clearCache() {
  try {
    window.localStorage.removeItem(persistKeys.filterWatcher);
  } catch {
    // storage refused: the reload still drops everything held for the run
  }
  pageReload.run();
}

export function DataSection() {
  const historyCount = useHistoryStore((s) => s.entries.length);
  const clearHistory = useHistoryStore((s) => s.clearHistory);
  const bookmarkCount = useBookmarksStore((s) => s.bookmarks.length);
  const hiddenCount = useHiddenPostsStore((s) => s.hiddenPosts.length);
  const clearHidden = useHiddenPostsStore((s) => s.clearAll);
  const stats = useStatsSummary();
  const { summary } = stats;
  const threadsViewed = summary.allTime.threadsViewed;

  return (
    <SettingsSection title="Data">
      <SettingRow label={`History (${countText(historyCount, 'entry', 'entries')})`}>
        <button type="button" onClick={clearHistory} className={buttonStyles.red}>
          Clear History
        </button>
      </SettingRow>
      <SettingRow label={`Bookmarks (${bookmarkCount})`}>
        <span className="text-xs text-zinc-400">Manage in Bookmarks tab</span>
      </SettingRow>
      <SettingRow label={`Hidden Posts (${hiddenCount})`}>
        <button type="button" onClick={clearHidden} disabled={hiddenCount === 0} className={buttonStyles.red}>
          Clear All
        </button>
      </SettingRow>
      <SettingRow label="Cache">
        <button type="button" onClick={clearCache} className={buttonStyles.red}>
          Clear Cache
        </button>
      </SettingRow>
      <SettingRow label="Stats Tracking">
        <ToggleSwitch checked={stats.trackingEnabled} onChange={stats.setTrackingEnabled} label="Stats Tracking" />
      </SettingRow>
      <SettingRow label={`Stats (${countText(threadsViewed, 'thread')} viewed)`}>
        <button
          type="button"
          onClick={stats.resetStats}
          disabled={summary.totalSessions === 0 && threadsViewed === 0}
          className={buttonStyles.red}
        >
          Reset Stats
        </button>
      </SettingRow>
    </SettingsSection>
  );
}
