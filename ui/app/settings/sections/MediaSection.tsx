import { SettingsSection, ToggleRow } from '../rows';
import type { SettingsState } from '../../../core/settings/settingsStore';

export function MediaSection({ s }: { s: SettingsState }) {
  return (
    <SettingsSection title="Media">
      <ToggleRow label="Autoplay Videos" checked={s.autoplayVideos} onChange={s.setAutoplayVideos} />
      <ToggleRow label="Autoplay GIFs" checked={s.autoplayGifs} onChange={s.setAutoplayGifs} />
      <ToggleRow label="Play Video with Audio" checked={s.playVideoWithAudio} onChange={s.setPlayVideoWithAudio} />
    </SettingsSection>
  );
}
