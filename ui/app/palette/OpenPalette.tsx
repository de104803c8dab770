// The command palette while it is open: loaded on first use, the first time
// the palette opens (or ahead, when the page is first idle).
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useNavigate } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useBoardStore } from '../../data/thread';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useUiStore } from '../../core/uiStore';
import { OutlineIcon } from '../../core/controls/OutlineIcon';
import { navIcons } from '../navigation/navItems';
import { sidebarIcons } from '../sidebar/sidebarIcons';
import { shortcutHint } from '../../core/shortcutHint';
import { imageboardSources } from '../../data/api';
import { buildPaletteRows, paletteActions, paletteRowKey, unknownBoardId, type PaletteItem } from './paletteRows';

const keyCap =
  'rounded border border-zinc-300 bg-zinc-100 px-1.5 py-0.5 font-mono text-[10px] text-zinc-500 dark:border-zinc-700 dark:bg-zinc-800 dark:text-zinc-400';

/** The modal search box: actions, boards and thread links, run with the keyboard. */
export function OpenPalette() {
  const close = useUiStore((s) => s.closeCommandPalette);
  const navigate = useNavigate();
  const { boards, boardsLoaded, boardsError } = useBoardStore(
    useShallow((s) => ({ boards: s.boards, boardsLoaded: s.boardsLoaded, boardsError: s.boardsError })),
  );
  const sourceName = useSettingsStore((s) => imageboardSources.find((src) => src.id === s.selectedSource)?.name ?? s.selectedSource);
  const settings = useSettingsStore(
    useShallow((s) => ({
      showNsfw: s.showNsfw,
      blurNsfw: s.blurNsfw,
      textOnlyMode: s.textOnlyMode,
      favoriteBoards: s.favoriteBoards,
      setShowNsfw: s.setShowNsfw,
      setBlurNsfw: s.setBlurNsfw,
      setTextOnlyMode: s.setTextOnlyMode,
    })),
  );
  // Mounted afresh at each opening: the query starts empty with the first row selected.
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const boardState = useBoardStore.getState();
    if (!boardState.boardsLoaded) {
      const { showNsfw, selectedSource } = useSettingsStore.getState();
      void boardState.fetchBoards(false, showNsfw, selectedSource);
    }
    const frame = requestAnimationFrame(() => inputRef.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, []);

  const { showNsfw, blurNsfw, textOnlyMode, favoriteBoards, setShowNsfw, setBlurNsfw, setTextOnlyMode } = settings;
  const rows = useMemo(() => {
    // Under the page's declarative router navigate() returns nothing to wait for.
    const go = (path: string) => void navigate(path);
    const actions = paletteActions({ navigate: go, showNsfw, blurNsfw, textOnlyMode, setShowNsfw, setBlurNsfw, setTextOnlyMode });
    return buildPaletteRows(query, actions, boards, favoriteBoards, go);
  }, [query, boards, favoriteBoards, showNsfw, blurNsfw, textOnlyMode, navigate, setShowNsfw, setBlurNsfw, setTextOnlyMode]);

  const unknownBoard = useMemo(() => unknownBoardId(query, boards), [query, boards]);
  // Until the list has loaded (or when it failed) nobody can tell whether the board exists.
  const unknownNotice =
    unknownBoard === null
      ? null
      : !boardsLoaded
        ? 'Loading the board list…'
        : boardsError && boards.length === 0
          ? `The board list of ${sourceName} did not load: ${boardsError}`
          : `${sourceName} has no board /${unknownBoard}/.`;

  useEffect(() => {
    const row = listRef.current?.querySelector<HTMLElement>('[aria-selected="true"]');
    row?.scrollIntoView?.({ block: 'nearest' });
  }, [selected]);

  const runRow = (row: PaletteItem | undefined) => {
    if (!row) return;
    row.run();
    close();
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      close();
    } else if (e.key === 'ArrowDown') {
      e.preventDefault();
      setSelected((i) => Math.min(i + 1, Math.max(rows.length - 1, 0)));
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      setSelected((i) => Math.max(i - 1, 0));
    } else if (e.key === 'Enter') {
      e.preventDefault();
      runRow(rows[selected]);
    }
  };

  return (
    <div
      data-testid="command-palette"
      className="fixed inset-0 z-[500] bg-black/45 p-4 pt-24 backdrop-blur-sm"
      onMouseDown={(e) => e.target === e.currentTarget && close()}
    >
      <div
        role="dialog"
        aria-label="Command palette"
        className="mx-auto w-full max-w-[720px] overflow-hidden rounded-2xl border border-zinc-200/70 bg-white/90 shadow-2xl backdrop-blur-xl dark:border-zinc-800/80 dark:bg-zinc-900/90"
      >
        <div className="flex items-center gap-3 border-b border-zinc-200/70 px-4 py-3 dark:border-zinc-800/80">
          <OutlineIcon d={sidebarIcons.magnifier} className="h-4 w-4 shrink-0 text-zinc-400" strokeWidth={2} />
          <input
            ref={inputRef}
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setSelected(0);
            }}
            onKeyDown={onKeyDown}
            placeholder="Search boards, paste a thread URL, or type a command..."
            aria-label="Command"
            className="min-w-0 flex-1 bg-transparent text-sm outline-none placeholder:text-zinc-400"
          />
          <span className={keyCap}>Esc</span>
        </div>
        <div ref={listRef} role="listbox" className="pane-scrollbar max-h-[60vh] overflow-y-auto p-2">
          {rows.length === 0 && !unknownNotice && <div className="px-3 py-6 text-center text-sm text-zinc-500">No results.</div>}
          {rows.map((row, i) => (
            <button
              key={paletteRowKey(row)}
              type="button"
              role="option"
              aria-selected={i === selected}
              data-row={paletteRowKey(row)}
              onMouseEnter={() => setSelected(i)}
              onClick={() => runRow(row)}
              className={
                'flex w-full items-center gap-3 rounded-xl px-2.5 py-2 text-left transition-colors ' +
                (i === selected ? 'bg-[color-mix(in_oklab,var(--accent)_12%,transparent)]' : 'hover:bg-zinc-100 dark:hover:bg-zinc-800/70')
              }
            >
              <RowContent row={row} />
              {i === selected && <span className={keyCap + ' shrink-0'}>Enter</span>}
            </button>
          ))}
          {unknownNotice && (
            <div data-testid="palette-unknown-board" role="status" className="px-3 py-4 text-center text-sm text-zinc-500">
              {unknownNotice}
            </div>
          )}
        </div>
        <div className="flex items-center justify-between border-t border-zinc-200/70 px-4 py-2 text-[11px] text-zinc-500 dark:border-zinc-800/80">
          <span className="flex items-center gap-1">
            <span className={keyCap}>↑</span>
            <span className={keyCap}>↓</span>
            to navigate
          </span>
          <span className="flex items-center gap-1">
            <span className={keyCap}>{shortcutHint('K')}</span>
            command palette
          </span>
        </div>
      </div>
    </div>
  );
}

const tile =
  'flex h-8 w-8 shrink-0 items-center justify-center rounded-lg bg-zinc-100 text-zinc-500 dark:bg-zinc-800 dark:text-zinc-400';

function RowContent({ row }: { row: PaletteItem }) {
  if (row.kind === 'action') {
    return (
      <>
        <span className={tile}>
          <OutlineIcon d={row.icon ?? navIcons.playCircle} className="h-4 w-4" />
        </span>
        <span className="min-w-0 flex-1">
          <span className="block truncate text-sm">{row.label}</span>
          {row.detail && <span className="block truncate text-xs text-zinc-500">{row.detail}</span>}
        </span>
      </>
    );
  }
  if (row.kind === 'thread') {
    return (
      <>
        <span className={tile}>
          <OutlineIcon d={navIcons.playCircle} className="h-4 w-4" />
        </span>
        <span className="min-w-0 flex-1">
          <span className="block truncate text-sm">
            Open thread <span className="text-[var(--accent-text)]">/{row.boardId}/</span> No.{row.threadNo}
          </span>
          <span className="block truncate text-xs text-zinc-500">
            Paste a 4chan thread link or type <span className="font-mono">g 123456</span>
          </span>
        </span>
      </>
    );
  }
  return (
    <>
      <span className={tile + ' text-xs font-bold'}>{row.id.slice(0, 2).toUpperCase()}</span>
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm">
          <span className="text-[var(--accent-text)]">/{row.id}/</span> {row.title && <span className="text-zinc-500">{row.title}</span>}
        </span>
        <span className="block truncate text-xs text-zinc-500">Open board</span>
      </span>
    </>
  );
}
