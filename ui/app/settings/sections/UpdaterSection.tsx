import { platformService } from '../../../core/platformService';
import { updaterConfigured } from '../../../core/buildConfig';
import { relaunchAfterLog } from '../../updater/relaunchAfterLog';
import { failureText } from '../../updater/useUpdateBanner';
import { useUpdaterLogStore, type UpdaterLogLevel } from '../../updater/updaterLogStore';
import { Description, SettingRow, SettingsSection, StatusLine, buttonStyles } from '../rows';
import { useStatusMessage } from '../useStatusMessage';

const SHOWN_ENTRIES = 20;

const levelColour: Record<UpdaterLogLevel, string> = {
  error: 'text-red-500',
  warn: 'text-orange-500',
  success: 'text-emerald-500',
  info: 'text-zinc-500 dark:text-zinc-300',
};

const log = (...args: Parameters<ReturnType<typeof useUpdaterLogStore.getState>['addEntry']>) =>
  useUpdaterLogStore.getState().addEntry(...args);

export function UpdaterSection() {
  const entries = useUpdaterLogStore((s) => s.entries);
  const [message, show] = useStatusMessage();

  const checkNow = async () => {
    log('info', 'manual.check', 'Manual update check requested.');
    try {
      const update = await platformService.checkForUpdate();
      if (update) {
        const text = `Update ${update.version} is available.`;
        show(text, 4000, 'success');
        log('success', 'manual.available', text);
      } else {
        show('No update available.', 4000, 'success');
        log('info', 'manual.none', 'No update available.');
      }
    } catch (failure) {
      const text = failureText(failure);
      show(`Update check failed: ${text}`, 4000, 'error');
      log('error', 'manual.error', text);
    }
  };

  const clearLogs = () => {
    useUpdaterLogStore.getState().clear();
    show('Updater diagnostics cleared.', 2500, 'success');
  };

  // The log is saved before the restart, so the next start shows the repair.
  const repairAndRelaunch = async () => {
    useUpdaterLogStore.getState().clear();
    log('warn', 'repair.run', 'Updater repair requested from settings.');
    try {
      await relaunchAfterLog();
    } catch (failure) {
      const text = failureText(failure);
      log('error', 'relaunch.error', `Restart failed: ${text}`);
      show(`Restart failed: ${text}`, 4000, 'error');
    }
  };

  return (
    <SettingsSection title="Updater">
      <SettingRow label="Updater Diagnostics">
        <div className="flex gap-2">
          <button
            type="button"
            onClick={() => void checkNow()}
            disabled={!updaterConfigured}
            title={updaterConfigured ? undefined : 'This build has no update channel.'}
            className={buttonStyles.accent}
          >
            Check Now
          </button>
          <button type="button" onClick={clearLogs} className={buttonStyles.grey}>
            Clear Logs
          </button>
          <button type="button" onClick={() => void repairAndRelaunch()} className={buttonStyles.orange}>
            Repair &amp; Relaunch
          </button>
        </div>
      </SettingRow>
      {updaterConfigured ? null : (
        <Description>This build has no update channel: it neither checks for nor installs updates.</Description>
      )}
      <div className="rounded-xl border border-zinc-200 px-4 py-3 dark:border-zinc-800" data-testid="updater-log">
        <div className="mb-2 flex items-center justify-between">
          <span className="text-sm">Recent Updater Events</span>
          <span className="text-xs text-zinc-400">{entries.length}</span>
        </div>
        {entries.length === 0 ? (
          <p className="text-xs text-zinc-400">No diagnostics yet.</p>
        ) : (
          <ul className="flex max-h-40 flex-col gap-1 overflow-y-auto text-xs">
            {entries.slice(0, SHOWN_ENTRIES).map((e) => (
              <li key={e.id} className="rounded bg-zinc-50 px-2 py-1 dark:bg-zinc-900">
                <span className="font-mono text-[10px] text-zinc-400">{new Date(e.timestamp).toLocaleTimeString()}</span>{' '}
                <span className={levelColour[e.level] ?? levelColour.info}>[{e.event}]</span>{' '}
                <span className="text-zinc-600 dark:text-zinc-300">{e.message}</span>
              </li>
            ))}
          </ul>
        )}
      </div>
      <StatusLine message={message} />
    </SettingsSection>
  );
}
