import { appVersion } from '../../../core/buildConfig';
import { SettingsSection } from '../rows';

const highlights = [
  'Smoothed header hide/show to reduce jitter while scrolling.',
  'Removed first-load blank flashes using stale-while-refresh loading.',
  'Improved cross-source image reliability for non-4chan boards.',
  'Media loading now avoids visible pop-in as assets resolve.',
  'Desktop quality gates hardened with strict version consistency checks.',
];

export function WhatsNewSection() {
  return (
    <SettingsSection title={`What's New (v${appVersion})`}>
      <div className="rounded-xl border border-zinc-200 bg-white p-4 dark:border-zinc-800 dark:bg-zinc-900">
        <h3 className="text-sm font-semibold">Release Highlights</h3>
        <ul className="mt-2 flex list-none flex-col gap-1 text-xs text-zinc-500 dark:text-zinc-400">
          {highlights.map((text) => (
            <li key={text}>{text}</li>
          ))}
        </ul>
      </div>
    </SettingsSection>
  );
}
