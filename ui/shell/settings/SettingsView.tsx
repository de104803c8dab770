import type { ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { SelectMenu } from '../controls/SelectMenu';
import { appName, appVersion } from '../buildConfig';
import { accentColors } from './accentColors';
import { useSettingsStore } from './settingsStore';

// The appearance controls, until the full Settings page (sections, filters,
// media, data, sync, backup, shortcuts) takes this chunk's place. Every
// control takes effect and is saved at once.

const themeOptions = [
  { value: 'dark', label: 'Dark' },
  { value: 'light', label: 'Light' },
  { value: 'system', label: 'System' },
];

const accentOptions = Object.entries(accentColors).map(([value, c]) => ({ value, label: c.label }));

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4 border-b border-zinc-200/70 py-3 last:border-b-0 dark:border-zinc-800/70">
      <span className="text-sm font-medium">{label}</span>
      {children}
    </div>
  );
}

export function SettingsView() {
  const s = useSettingsStore(
    useShallow((st) => ({
      theme: st.theme,
      accentColor: st.accentColor,
      trueBlackMode: st.trueBlackMode,
      fontScale: st.fontScale,
      reduceMotion: st.reduceMotion,
      setTheme: st.setTheme,
      setAccentColor: st.setAccentColor,
      setTrueBlackMode: st.setTrueBlackMode,
      setFontScale: st.setFontScale,
      setReduceMotion: st.setReduceMotion,
    })),
  );
  return (
    <div className="mx-auto max-w-2xl px-6 py-6" data-testid="settings-view">
      <h1 className="text-xl font-semibold">Settings</h1>
      <section className="mt-4 rounded-2xl border border-zinc-200/80 bg-white/80 px-5 py-1 dark:border-zinc-800/80 dark:bg-zinc-900/60">
        <Row label="Theme">
          <SelectMenu value={s.theme} options={themeOptions} onChange={s.setTheme} ariaLabel="Theme" />
        </Row>
        <Row label="Accent colour">
          <SelectMenu value={s.accentColor} options={accentOptions} onChange={s.setAccentColor} ariaLabel="Accent colour" />
        </Row>
        <Row label="True black">
          <input
            type="checkbox"
            aria-label="True black"
            checked={s.trueBlackMode}
            onChange={(e) => s.setTrueBlackMode(e.target.checked)}
            className="h-4 w-4 accent-[var(--accent)]"
          />
        </Row>
        <Row label={`Font scale (${Math.round(s.fontScale * 100)}%)`}>
          <input
            type="range"
            aria-label="Font scale"
            min={0.8}
            max={1.5}
            step={0.1}
            value={s.fontScale}
            onChange={(e) => s.setFontScale(Number(e.target.value))}
            className="w-48 accent-[var(--accent)]"
          />
        </Row>
        <Row label="Reduce motion">
          <input
            type="checkbox"
            aria-label="Reduce motion"
            checked={s.reduceMotion}
            onChange={(e) => s.setReduceMotion(e.target.checked)}
            className="h-4 w-4 accent-[var(--accent)]"
          />
        </Row>
      </section>
      <p className="mt-4 text-xs text-zinc-500">
        {appName} Desktop {appVersion}
      </p>
    </div>
  );
}
