// The transient state of the page's three overlays (the command palette, the
// shortcut help and the context menu) and of the sidebar giving way to a
// board's panes. Not persisted: every run starts with all of them closed.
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
  /** A board's panes need the sidebar's room: it folds to its rail without touching the stored choice. */
  sidebarGivesWay: boolean;
  /** The user opened the sidebar again while it was giving way; ends when it no longer has to. */
  sidebarHeldOpen: boolean;
  setSidebarGivesWay(givesWay: boolean): void;
  setSidebarHeldOpen(held: boolean): void;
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
  sidebarGivesWay: false,
  sidebarHeldOpen: false,
  setSidebarGivesWay: (givesWay) => set(givesWay ? { sidebarGivesWay: true } : { sidebarGivesWay: false, sidebarHeldOpen: false }),
  setSidebarHeldOpen: (held) => set({ sidebarHeldOpen: held }),
}));
