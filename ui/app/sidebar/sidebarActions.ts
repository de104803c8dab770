// The sidebar's quick controls: source, NSFW visibility, refresh.
import { useBoardStore } from '../../data/thread';
import { DEFAULT_SOURCE_ID } from '../../data/api';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { REFRESH_EVENT, dispatchViewEvent } from '../../core/viewEvents';

export function chooseSource(id: string): void {
  const settings = useSettingsStore.getState();
  if (id === settings.selectedSource) return;
  settings.setSelectedSource(id);
  void useBoardStore.getState().fetchBoards(true, settings.showNsfw, id);
}

export function toggleNsfw(): void {
  const settings = useSettingsStore.getState();
  const next = !settings.showNsfw;
  settings.setShowNsfw(next);
  void useBoardStore.getState().fetchBoards(true, next, next ? settings.selectedSource : DEFAULT_SOURCE_ID);
}

/** Asks every view on screen to reload; the sidebar's own list is reloaded only when it failed. */
export function refreshViews(): void {
  retryFailedBoards();
  dispatchViewEvent(REFRESH_EVENT, 'global');
}

/** Asks again for a board list whose last request failed. */
export function retryFailedBoards(): void {
  if (!useBoardStore.getState().boardsError) return;
  const { showNsfw, selectedSource } = useSettingsStore.getState();
  void useBoardStore.getState().fetchBoards(true, showNsfw, selectedSource);
}
