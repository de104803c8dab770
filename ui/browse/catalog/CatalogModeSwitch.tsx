import { SelectMenu } from '../../core/controls/SelectMenu';
import type { BoardViewMode } from '../../core/settings/normalizers';
import { catalogViewModes, pictureModes } from './catalogRows';

const modeIcons: Record<BoardViewMode, string> = {
  catalog: 'M4 4h7v7H4zM13 4h7v7h-7zM4 13h7v7H4zM13 13h7v7h-7z',
  gallery: 'M5 4h5a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1ZM14 4h5a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1h-5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1ZM5 13h5a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1v-5a1 1 0 0 1 1-1ZM14 13h5a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1h-5a1 1 0 0 1-1-1v-5a1 1 0 0 1 1-1Z',
  large: 'M4 4h16v11H4zM4 18h16v2H4z',
  list: 'M4 6h16M4 12h16M4 18h16',
  compact: 'M4 5h16M4 10h16M4 15h16M4 20h16',
};

function ModeIcon({ mode }: { mode: BoardViewMode }) {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true" className="h-4 w-4 shrink-0">
      <path d={modeIcons[mode]} />
    </svg>
  );
}

export interface CatalogModeSwitchProps {
  mode: BoardViewMode;
  textOnlyMode: boolean;
  onMode(value: BoardViewMode): void;
  /** Too narrow for the five buttons: the modes fold into one menu. */
  folded: boolean;
}

const tooltip = (label: string, disabled: boolean) => (disabled ? `${label} (Disabled in text-only mode)` : label);

/** The five view modes: a segmented group of icon buttons, or one menu where the header is narrow. */
export function CatalogModeSwitch({ mode, textOnlyMode, onMode, folded }: CatalogModeSwitchProps) {
  if (folded) {
    return (
      <SelectMenu
        ariaLabel="View mode"
        iconButton
        menuAlign="end"
        value={mode}
        options={catalogViewModes.map((m) => {
          const disabled = textOnlyMode && pictureModes.has(m.value);
          return { value: m.value, label: m.label, icon: <ModeIcon mode={m.value} />, disabled, title: tooltip(m.label, disabled) };
        })}
        onChange={(value) => onMode(value as BoardViewMode)}
      />
    );
  }
  return (
    <div role="group" aria-label="View mode" className="flex overflow-hidden rounded-lg border border-zinc-200 dark:border-zinc-700">
      {catalogViewModes.map((m) => {
        const disabled = textOnlyMode && pictureModes.has(m.value);
        const active = m.value === mode;
        return (
          <button
            key={m.value}
            type="button"
            title={tooltip(m.label, disabled)}
            aria-label={m.label}
            aria-pressed={active}
            onClick={() => onMode(disabled ? 'list' : m.value)}
            className={
              'p-1.5 ' +
              (active ? 'bg-[var(--accent)] text-white' : 'text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800') +
              (disabled ? ' cursor-not-allowed opacity-40' : '')
            }
          >
            <ModeIcon mode={m.value} />
          </button>
        );
      })}
    </div>
  );
}
