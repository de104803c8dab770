// How a Ctrl/Cmd shortcut is written for the user: the command key's symbol on
// a Mac, "Ctrl" everywhere else (the handler accepts either key on any system).

/** True when the page runs on macOS or iOS. */
export function isMacPlatform(platform: string = typeof navigator === 'undefined' ? '' : navigator.platform): boolean {
  return /^(Mac|iPhone|iPad|iPod)/i.test(platform);
}

/** "Ctrl+K" on Linux and Windows, "⌘K" on a Mac. */
export function shortcutHint(key: string, mac: boolean = isMacPlatform()): string {
  return mac ? `⌘${key}` : `Ctrl+${key}`;
}
