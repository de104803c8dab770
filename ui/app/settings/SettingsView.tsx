// The Settings page: one column of sections. Every control acts at once
// through its store, which saves the change; there is no Save or Cancel.
import { useSettingsStore } from '../../core/settings/settingsStore';
import { AboutSection } from './sections/AboutSection';
import { AppearanceSection } from './sections/AppearanceSection';
import { ArchiveRescueSection } from './sections/ArchiveRescueSection';
import { BackupSection } from './sections/BackupSection';
import { ContentSection } from './sections/ContentSection';
import { DataSection } from './sections/DataSection';
import { FiltersSection } from './sections/FiltersSection';
import { LayoutSection } from './sections/LayoutSection';
import { MediaSection } from './sections/MediaSection';
import { ShortcutsSection } from './sections/ShortcutsSection';
import { SourceSection } from './sections/SourceSection';
import { SyncSection } from './sections/SyncSection';
import { UpdaterSection } from './sections/UpdaterSection';
import { WhatsNewSection } from './sections/WhatsNewSection';

export function SettingsView() {
  // The whole settings state: a change from anywhere shows here at once.
  const s = useSettingsStore();
  return (
    <div className="mx-auto max-w-2xl p-6" data-testid="settings-view">
      <h1 className="mb-6 text-2xl font-bold">Settings</h1>
      <WhatsNewSection />
      <AppearanceSection s={s} />
      <LayoutSection s={s} />
      <ContentSection s={s} />
      {s.showNsfw ? <SourceSection s={s} /> : null}
      <FiltersSection />
      <MediaSection s={s} />
      <DataSection />
      <UpdaterSection />
      <ArchiveRescueSection s={s} />
      <SyncSection />
      <BackupSection />
      <ShortcutsSection />
      <AboutSection />
    </div>
  );
}
