// The keys the shortcut help lists, in display order. Text only: the keys
// themselves are handled by the global handler, the thread reader and the
// media viewer.

export interface ShortcutHelpRow {
  keys: string;
  action: string;
}

export interface ShortcutHelpGroup {
  title: string;
  rows: ShortcutHelpRow[];
}

export const shortcutHelpGroups: readonly ShortcutHelpGroup[] = [
  {
    title: 'Global',
    rows: [
      { keys: 'Ctrl/Cmd + K', action: 'Open command palette' },
      { keys: 'Ctrl/Cmd + /', action: 'Toggle this shortcuts modal' },
      { keys: '?', action: 'Open this shortcuts modal' },
      { keys: 'Ctrl/Cmd + R', action: 'Refresh current view' },
      { keys: 'Ctrl/Cmd + F', action: 'Focus search' },
      { keys: 'Esc', action: 'Close overlay / transient UI' },
    ],
  },
  {
    title: 'Thread Reader',
    rows: [
      { keys: 'J / K', action: 'Next / previous post' },
      { keys: 'U', action: 'Jump to first unread' },
      { keys: '[ / ]', action: 'Quoted post / first reply' },
    ],
  },
  {
    title: 'Media Viewer',
    rows: [
      { keys: 'Left / Right', action: 'Previous / next media' },
      { keys: '+ / - / 0', action: 'Zoom in / out / reset' },
      { keys: 'Space', action: 'Play / pause video' },
      { keys: 'R', action: 'Rotate image' },
      { keys: 'I', action: 'Toggle media info panel' },
      { keys: 'C', action: 'Cycle compare target' },
    ],
  },
];
