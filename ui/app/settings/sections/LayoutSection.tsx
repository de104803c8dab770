import { SelectMenu } from '../../../core/controls/SelectMenu';
import { SettingRow, SettingsSection, ToggleRow, buttonStyles } from '../rows';
import type { SettingsState } from '../../../core/settings/settingsStore';

const boardViewOptions = [
  { value: 'catalog', label: 'Grid' },
  { value: 'gallery', label: 'Gallery' },
  { value: 'large', label: 'Large' },
  { value: 'list', label: 'List' },
  { value: 'compact', label: 'Compact' },
];

const threadViewOptions = [
  { value: 'normal', label: 'Posts' },
  { value: 'gallery', label: 'Gallery' },
  { value: 'compact', label: 'Compact' },
];

export function LayoutSection({ s }: { s: SettingsState }) {
  return (
    <SettingsSection title="Layout">
      <ToggleRow label="Tri-pane layout" checked={s.useTriPaneLayout} onChange={s.setUseTriPaneLayout} />
      <ToggleRow label="Collapse sidebar" checked={s.sidebarCollapsed} onChange={s.setSidebarCollapsed} />
      <ToggleRow label="Thumbnail on Right" checked={s.thumbnailOnRight} onChange={s.setThumbnailOnRight} />
      <ToggleRow label="Restore Navigation" checked={s.restoreNavigation} onChange={s.setRestoreNavigation} />
      <SettingRow label="Default Board View">
        <SelectMenu value={s.defaultBoardViewMode} options={boardViewOptions} onChange={s.setDefaultBoardViewMode} ariaLabel="Default Board View" />
      </SettingRow>
      <SettingRow label="Default Thread View">
        <SelectMenu value={s.defaultThreadViewMode} options={threadViewOptions} onChange={s.setDefaultThreadViewMode} ariaLabel="Default Thread View" />
      </SettingRow>
      <div className="flex justify-end">
        <button type="button" onClick={s.resetUiLayout} className={`${buttonStyles.grey} font-semibold`}>
          Reset UI Layout
        </button>
      </div>
    </SettingsSection>
  );
}
