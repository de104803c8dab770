import { useRef } from 'react';
import { downloadTextFile } from '../../../library/backup';
import { INVALID_BACKUP, backupFileName, backupFileText, restoreBackupWhenLoaded } from '../../../library/backupFile';
import { SettingRow, SettingsSection, StatusLine, buttonStyles } from '../rows';
import { useStatusMessage } from '../useStatusMessage';
import { JsonFileInput, readingTime } from './JsonFileInput';

/** "Backup & Restore": the backup file out, and restored from a file. */
export function BackupSection() {
  const [message, show] = useStatusMessage();
  const input = useRef<HTMLInputElement>(null);
  const imported = (text: string) => {
    void restoreBackupWhenLoaded(text).then((result) => {
      const outcome = result.success ? result.summary : result.error;
      show(outcome, readingTime(outcome, 3000));
    });
  };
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
          <button type="button" onClick={() => input.current?.click()} className={buttonStyles.grey}>
            Import
          </button>
          <JsonFileInput
            ref={input}
            label="Backup file"
            invalidText={INVALID_BACKUP}
            onText={imported}
            onRefused={(text) => show(text, readingTime(text, 3000))}
          />
        </div>
      </SettingRow>
      <StatusLine text={message} />
    </SettingsSection>
  );
}
