import { downloadTextFile } from '../../../data/backup/backup';
import { INVALID_BACKUP, backupFileName, backupFileText, restoreBackupWhenLoaded } from '../../../data/backup/backupFile';
import { SettingRow, SettingsSection, StatusLine, buttonStyles } from '../rows';
import { useStatusMessage } from '../useStatusMessage';
import { JsonImportButton } from './JsonImportButton';

/** "Backup & Restore": the backup file out, and restored from a file. */
export function BackupSection() {
  const [message, show] = useStatusMessage();
  return (
    <SettingsSection title="Backup & Restore">
      <SettingRow label="Backup & Restore">
        <div className="flex flex-wrap justify-end gap-2">
          <button
            type="button"
            onClick={() => downloadTextFile(backupFileText(), backupFileName(), 'application/json')}
            className={buttonStyles.accent}
          >
            Export
          </button>
          <JsonImportButton label="Backup file" invalidText={INVALID_BACKUP} importText={restoreBackupWhenLoaded} show={show} ms={3000}>
            Import
          </JsonImportButton>
        </div>
      </SettingRow>
      <StatusLine message={message} />
    </SettingsSection>
  );
}
