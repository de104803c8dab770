import { SelectMenu } from '../../../core/controls/SelectMenu';
import { FONT_SCALE_RANGE, LINE_HEIGHT_RANGE, type NumberRange } from '../../../core/theme/textRanges';
import { accentColors } from '../../../core/settings/accentColors';
import { SettingRow, SettingsSection, ToggleSwitch } from '../rows';
import { oneDecimal } from '../settingsTexts';
import type { SettingsState } from '../../../core/settings/settingsStore';

const themeOptions = [
  { value: 'system', label: 'System' },
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];

const fontDesignOptions = [
  { value: 'system', label: 'System' },
  { value: 'mono', label: 'Mono' },
  { value: 'serif', label: 'Serif' },
  { value: 'rounded', label: 'Rounded' },
];

function Slider({ label, value, range, onChange }: { label: string; value: number; range: NumberRange; onChange: (v: number) => void }) {
  return (
    <input
      type="range"
      aria-label={label}
      min={range.min}
      max={range.max}
      step={range.step}
      value={value}
      // Every step of a drag is stored, not only the release.
      onChange={(e) => onChange(Number.parseFloat(e.target.value))}
      className="w-32"
    />
  );
}

export function AppearanceSection({ s }: { s: SettingsState }) {
  return (
    <SettingsSection title="Appearance">
      <SettingRow label="Theme">
        <SelectMenu value={s.theme} options={themeOptions} onChange={s.setTheme} ariaLabel="Theme" />
      </SettingRow>
      <div className="rounded-xl border border-zinc-200 px-4 py-3 dark:border-zinc-800">
        <p className="text-sm">Accent Color</p>
        <div className="mt-2 flex flex-wrap gap-2" role="group" aria-label="Accent Color">
          {Object.entries(accentColors).map(([key, color]) => {
            const selected = key === s.accentColor;
            return (
              <button
                key={key}
                type="button"
                title={color.label}
                aria-label={color.label}
                aria-pressed={selected}
                onClick={() => s.setAccentColor(key)}
                style={{ backgroundColor: color.hex }}
                className={`h-7 w-7 rounded-full transition-transform duration-150 ${
                  selected ? 'scale-110 ring-2 ring-white ring-offset-2 ring-offset-zinc-950' : 'hover:scale-105'
                }`}
              />
            );
          })}
        </div>
      </div>
      <SettingRow label="True Black Mode">
        <ToggleSwitch checked={s.trueBlackMode} onChange={s.setTrueBlackMode} label="True Black Mode" />
      </SettingRow>
      <SettingRow label={`Font Scale (${oneDecimal(s.fontScale)}x)`}>
        <Slider label="Font scale" value={s.fontScale} range={FONT_SCALE_RANGE} onChange={s.setFontScale} />
      </SettingRow>
      <SettingRow label={`Line Height (${oneDecimal(s.lineHeight)})`}>
        <Slider label="Line height" value={s.lineHeight} range={LINE_HEIGHT_RANGE} onChange={s.setLineHeight} />
      </SettingRow>
      <SettingRow label="Font Design">
        <SelectMenu value={s.fontDesign} options={fontDesignOptions} onChange={s.setFontDesign} ariaLabel="Font Design" />
      </SettingRow>
    </SettingsSection>
  );
}
