import { shortcutHint } from '../../../core/shortcutHint';
import { SettingsSection, ShortcutRow } from '../rows';

// A fixed list of the main keys; the keyboard handling itself lives elsewhere.
const shortcuts: [keys: string, action: string][] = [
  [shortcutHint('K'), 'Command palette'],
  ['Ctrl+R', 'Refresh'],
  ['Ctrl+F', 'Search'],
  ['Esc', 'Close viewer / Clear search'],
  ['Left/Right', 'Gallery navigation'],
  ['+/-', 'Zoom in/out (media viewer)'],
  ['0', 'Reset zoom'],
  ['Space', 'Play/pause video'],
];

export function ShortcutsSection() {
  return (
    <SettingsSection title="Keyboard Shortcuts">
      <div className="flex flex-col gap-1 text-sm">
        {shortcuts.map(([keys, action]) => (
          <ShortcutRow key={keys} keys={keys} action={action} />
        ))}
      </div>
    </SettingsSection>
  );
}
