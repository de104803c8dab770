import { SelectMenu } from '../../../core/controls/SelectMenu';
import { SettingRow, SettingsSection, ToggleRow } from '../rows';
import { translationLanguageOptions } from '../settingsTexts';
import type { SettingsState } from '../../../core/settings/settingsStore';

export function ContentSection({ s }: { s: SettingsState }) {
  return (
    <SettingsSection title="Content">
      <ToggleRow label="Show NSFW Content" checked={s.showNsfw} onChange={s.setShowNsfw} />
      <ToggleRow label="Blur NSFW Images" checked={s.blurNsfw} onChange={s.setBlurNsfw} />
      <ToggleRow label="Text-Only Mode (hide media)" checked={s.textOnlyMode} onChange={s.setTextOnlyMode} />
      <ToggleRow label="Show Link Previews" checked={s.showLinkPreviews} onChange={s.setShowLinkPreviews} />
      <ToggleRow label="Auto-Translate Posts" checked={s.autoTranslatePosts} onChange={s.setAutoTranslatePosts} />
      <SettingRow label="Translation Language">
        <SelectMenu
          value={s.translationTargetLanguage}
          options={translationLanguageOptions}
          onChange={s.setTranslationTargetLanguage}
          ariaLabel="Translation Language"
        />
      </SettingRow>
      <ToggleRow label="Highlight Gets (dubs, trips, etc.)" checked={s.highlightGets} onChange={s.setHighlightGets} />
      <ToggleRow label="Show Thread Lifetime" checked={s.showThreadLifetime} onChange={s.setShowThreadLifetime} />
      <ToggleRow label="Show Thread Minimap" checked={s.showThreadMinimap} onChange={s.setShowThreadMinimap} />
      <ToggleRow label="Show Thread Scroll Buttons" checked={s.showThreadScrollButtons} onChange={s.setShowThreadScrollButtons} />
      <ToggleRow label="Reduce Motion" checked={s.reduceMotion} onChange={s.setReduceMotion} />
    </SettingsSection>
  );
}
