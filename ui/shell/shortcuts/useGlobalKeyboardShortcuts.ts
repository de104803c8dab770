// The page-wide keyboard shortcuts (palette, help, refresh, search, page
// jumps) come with the shortcut work. The hook hands App the window "keydown"
// handler that App installs once on mount.
export function useGlobalKeyboardShortcuts(): (event: KeyboardEvent) => void {
  return noShortcuts;
}

function noShortcuts(): void {}
