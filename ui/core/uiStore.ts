// The transient state of the page's three overlays: the command palette, the
// shortcut help and the context menu. Not persisted: every run starts with
// all of them closed.
import { create } from 'zustand';

export interface ContextMenuItem {
  /** Unique within one menu. */
  id: string;
  label: string;
  /** A key hint shown at the right end of the entry. */
  shortcut?: string;
  disabled?: boolean;
  destructive?: boolean;
  onSelect: () => void;
}

/** A context menu to show at the pointer's client position (CSS pixels). */
export interface ContextMenuRequest {
  x: number;
  y: number;
  title?: string;
  items: ContextMenuItem[];
}

export interface UiState {
  isCommandPaletteOpen: boolean;
  isShortcutHelpOpen: boolean;
  contextMenu: ContextMenuRequest | null;
  /** Opens the palette and closes any context menu, in one update. */
  openCommandPalette(): void;
  closeCommandPalette(): void;
  toggleCommandPalette(): void;
  openShortcutHelp(): void;
  closeShortcutHelp(): void;
  toggleShortcutHelp(): void;
  /** Shows this menu, replacing any menu already open. */
  openContextMenu(request: ContextMenuRequest): void;
  closeContextMenu(): void;
}

export const useUiStore = create<UiState>()((set) => ({
  isCommandPaletteOpen: false,
  isShortcutHelpOpen: false,
  contextMenu: null,
  openCommandPalette: () => set({ isCommandPaletteOpen: true, contextMenu: null }),
  closeCommandPalette: () => set({ isCommandPaletteOpen: false }),
  toggleCommandPalette: () => set((s) => ({ isCommandPaletteOpen: !s.isCommandPaletteOpen })),
  openShortcutHelp: () => set({ isShortcutHelpOpen: true }),
  closeShortcutHelp: () => set({ isShortcutHelpOpen: false }),
  toggleShortcutHelp: () => set((s) => ({ isShortcutHelpOpen: !s.isShortcutHelpOpen })),
  openContextMenu: (request) => set({ contextMenu: request }),
  closeContextMenu: () => set({ contextMenu: null }),
}));
