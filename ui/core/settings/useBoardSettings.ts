import { useShallow } from 'zustand/react/shallow';
import { useSettingsStore } from './settingsStore';

/** The settings a list of boards and threads reads: loaded yet, NSFW shown and blurred, the source, the favourites. */
export function useBoardSettings() {
  return useSettingsStore(
    useShallow((s) => ({
      hasHydrated: s.hasHydrated,
      showNsfw: s.showNsfw,
      selectedSource: s.selectedSource,
      blurNsfw: s.blurNsfw,
      favoriteBoards: s.favoriteBoards,
    })),
  );
}
