import { downloadTextFile } from '../../../data/backup/backup';
import {
  INVALID_SYNC_PACK,
  applySyncPackWhenLoaded,
  compactSyncPack,
  syncPackFileName,
  syncPackFileText,
} from '../../../data/backup/syncPack';
import { platformService } from '../../../core/platformService';
import { failureText } from '../../updater/useUpdateBanner';
import { Description, SettingRow, SettingsSection, StatusLine, buttonStyles } from '../rows';
import { useStatusMessage } from '../useStatusMessage';
import { JsonImportButton } from './JsonImportButton';

/** "Cross-device Sync": the sync pack to the clipboard or a file, and in from a file. */
export function SyncSection() {
  const [message, show] = useStatusMessage();
  const copy = () => {
    platformService.copyText(compactSyncPack()).then(
      () => show('Sync pack copied to clipboard.', 3000, 'success'),
      (failure: unknown) => show(`Could not copy the sync pack: ${failureText(failure)}`, 3000, 'error'),
    );
  };
  return (
    <SettingsSection title="Cross-device Sync">
      <SettingRow label="Sync Pack">
        <div className="flex flex-wrap justify-end gap-2">
          <button type="button" onClick={copy} className={buttonStyles.accent}>
            Copy Pack
          </button>
          <button
            type="button"
            onClick={() => downloadTextFile(syncPackFileText(), syncPackFileName(), 'application/json')}
            className={buttonStyles.quietGrey}
          >
            Export File
          </button>
          <JsonImportButton label="Sync pack file" invalidText={INVALID_SYNC_PACK} importText={applySyncPackWhenLoaded} show={show} ms={4000}>
            Import File
          </JsonImportButton>
        </div>
      </SettingRow>
      <Description>Includes settings, bookmarks, filter profiles, and archive metadata for fast migration across desktop/mobile.</Description>
      <StatusLine message={message} />
    </SettingsSection>
  );
}
