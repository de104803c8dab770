import { useNavigate } from 'react-router';
import { useArchiveStore } from '../../../data/library';
import { Description, SettingRow, SettingsSection, ToggleSwitch, buttonStyles } from '../rows';
import type { SettingsState } from '../../../core/settings/settingsStore';

export function ArchiveRescueSection({ s }: { s: SettingsState }) {
  const navigate = useNavigate();
  const saved = useArchiveStore((a) => a.snapshots.length);
  return (
    <SettingsSection title="Archive Rescue">
      <SettingRow label="Auto-Save Dying Threads">
        <ToggleSwitch checked={s.autoSaveDyingThreads} onChange={s.setAutoSaveDyingThreads} label="Auto-Save Dying Threads" />
      </SettingRow>
      <SettingRow label={`Saved Archives (${saved})`}>
        <button type="button" onClick={() => void navigate('/archives')} className={buttonStyles.grey}>
          Open Archives
        </button>
      </SettingRow>
      <Description>Automatically captures local snapshots when a thread reaches roughly 90% of its bump limit.</Description>
    </SettingsSection>
  );
}
