import { memo, type CSSProperties, type Ref } from 'react';
import { SearchInput } from '../../core/controls/SearchInput';
import { useBoardStore } from '../../data/thread';
import { SelectMenu } from '../../core/controls/SelectMenu';
import type { BoardViewMode } from '../../core/settings/normalizers';
import { useBoxSmallerThan } from '../../core/hooks/useBoxSmallerThan';
import { catalogSortOptions } from './catalogRows';
import { CatalogModeSwitch } from './CatalogModeSwitch';
import { titleWhenCut } from '../../core/controls/titleWhenCut';
import { countText } from '../../core/countText';

export interface CatalogHeaderProps {
  boardId: string;
  title?: string;
  count: number;
  sortOption: string;
  onSort(value: string): void;
  mode: BoardViewMode;
  textOnlyMode: boolean;
  onMode(value: BoardViewMode): void;
  onRefresh(): void;
  searchRef: Ref<HTMLInputElement>;
  headerRef: Ref<HTMLDivElement>;
  visible: boolean;
}

// Below this width of the header's first row the five mode buttons and the
// sort menu no longer fit side by side: the modes fold into one menu.
const FOLD_MODES_BELOW_REM = 17.5;

/** The catalog's floating header: board, count, refresh, sort, modes and search. */
export function CatalogHeader(p: CatalogHeaderProps) {
  const style: CSSProperties = {
    transform: p.visible ? 'none' : 'translateY(-108%)',
    opacity: p.visible ? 1 : 0.95,
  };
  const [firstRowRef, folded] = useBoxSmallerThan('width', FOLD_MODES_BELOW_REM);
  // The header is laid over the pane's top edge: a sticky strip of no height
  // keeps it there however far the pane scrolls, while the body makes room for it.
  return (
    <div className="sticky top-0 z-20 h-0">
      <div
        ref={p.headerRef}
        data-testid="catalog-header"
        data-visible={p.visible}
        style={style}
        className="absolute inset-x-0 top-0 border-b border-zinc-200 bg-white px-4 py-3 transition-[transform,opacity] duration-200 ease-out dark:border-zinc-800 dark:bg-zinc-950"
      >
        <div ref={firstRowRef} className="flex flex-wrap items-center gap-x-3 gap-y-2">
          <h1 className="flex min-w-0 max-w-full items-baseline gap-2">
            <span className="shrink-0 text-xl font-bold text-[var(--accent-text)]">/{p.boardId}/</span>
            {p.title && (
              <span className="truncate text-sm text-zinc-500" onMouseEnter={titleWhenCut(p.title)}>
                {p.title}
              </span>
            )}
          </h1>
          <span data-testid="thread-count" className="text-xs text-zinc-500">
            {countText(p.count, 'thread')}
          </span>
          <button
            type="button"
            title="Refresh"
            onClick={p.onRefresh}
            className="rounded-lg p-1.5 text-zinc-500 hover:bg-zinc-100 hover:text-zinc-800 dark:hover:bg-zinc-800 dark:hover:text-zinc-200"
          >
            <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true" className="h-4 w-4">
              <path d="M20 11a8 8 0 1 0-2.3 5.7M20 4v7h-7" />
            </svg>
          </button>
          <HeaderControls sortOption={p.sortOption} onSort={p.onSort} mode={p.mode} textOnlyMode={p.textOnlyMode} onMode={p.onMode} folded={folded} />
        </div>
        <div className="mt-3">
          <CatalogSearchField boardId={p.boardId} inputRef={p.searchRef} />
        </div>
      </div>
    </div>
  );
}

/** The search field: the one part of the catalog that a keystroke re-renders. */
function CatalogSearchField({ boardId, inputRef }: { boardId: string; inputRef: Ref<HTMLInputElement> }) {
  const searchText = useBoardStore((s) => s.searchText);
  const setSearchText = useBoardStore((s) => s.setSearchText);
  return <SearchInput value={searchText} onChange={setSearchText} placeholder={`Search /${boardId}/...`} inputRef={inputRef} />;
}

const sortMenuOptions = catalogSortOptions.map((o) => ({ ...o }));

type HeaderControlsProps = Pick<CatalogHeaderProps, 'sortOption' | 'onSort' | 'mode' | 'textOnlyMode' | 'onMode'> & { folded: boolean };

/** The sort menu and the mode buttons: the same at every keystroke in the search, so not built again for one. */
const HeaderControls = memo(function HeaderControls({ sortOption, onSort, mode, textOnlyMode, onMode, folded }: HeaderControlsProps) {
  return (
    <div className="ml-auto flex flex-wrap items-center justify-end gap-2">
      <SelectMenu
        ariaLabel="Sort threads"
        value={sortOption}
        options={sortMenuOptions}
        onChange={onSort}
        buttonClassName="min-w-[120px]"
        menuClassName="min-w-[140px]"
      />
      <CatalogModeSwitch mode={mode} textOnlyMode={textOnlyMode} onMode={onMode} folded={folded} />
    </div>
  );
});
