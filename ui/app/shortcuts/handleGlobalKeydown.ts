// The page's keyboard shortcuts. Handlers nearer the focused element run
// first and claim their keys by preventing the default or stopping the event
// (the palette's input, the context menu's capture listener).
import { useMediaViewerStore } from '../../data/thread';
import { useUiStore } from '../../core/uiStore';
import { REFRESH_EVENT, SEARCH_EVENT, dispatchViewEvent, refreshTargetForPath } from '../../core/viewEvents';

const FIELD_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

function typedIntoField(event: KeyboardEvent): boolean {
  const target = event.target as Element | null;
  return !!target && typeof target.tagName === 'string' && FIELD_TAGS.has(target.tagName.toUpperCase());
}

/** Closes the first open overlay of the stack; false when none was open. */
function closeTopOverlay(): boolean {
  const ui = useUiStore.getState();
  if (ui.contextMenu) ui.closeContextMenu();
  else if (ui.isCommandPaletteOpen) ui.closeCommandPalette();
  else if (ui.isShortcutHelpOpen) ui.closeShortcutHelp();
  else if (useMediaViewerStore.getState().isOpen) useMediaViewerStore.getState().closeMedia();
  else return false;
  return true;
}

export function handleGlobalKeydown(event: KeyboardEvent, path: string = window.location.pathname): void {
  if (event.defaultPrevented) return;
  const modifier = event.ctrlKey || event.metaKey;
  const key = typeof event.key === 'string' ? event.key.toLowerCase() : '';
  const ui = useUiStore.getState();

  if (modifier && key === 'k') {
    event.preventDefault();
    ui.openCommandPalette();
  } else if (modifier && key === '/') {
    event.preventDefault();
    ui.toggleShortcutHelp();
  } else if (modifier && key === 'r') {
    event.preventDefault();
    dispatchViewEvent(REFRESH_EVENT, refreshTargetForPath(path));
  } else if (modifier && key === 'f') {
    event.preventDefault();
    dispatchViewEvent(SEARCH_EVENT, refreshTargetForPath(path));
  } else if (!modifier && key === '?' && !typedIntoField(event)) {
    event.preventDefault();
    ui.openShortcutHelp();
  } else if (key === 'escape' && !event.repeat) {
    if (closeTopOverlay()) event.preventDefault();
  }
}
