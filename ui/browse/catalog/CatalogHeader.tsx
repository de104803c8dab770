import type { CSSProperties, Ref } from 'react';
import { SearchInput } from '../../core/controls/SearchInput';
import { SelectMenu } from '../../core/controls/SelectMenu';
import type { BoardViewMode } from '../../core/settings/normalizers';
import { catalogSortOptions, catalogViewModes, pictureModes } from './catalogRows';

export interface CatalogHeaderProps {
  boardId: string;
  title?: string;
  count: number;
  sortOption: string;
  onSort(value: string): void;
  mode: BoardViewMode;
  textOnlyMode: boolean;
  onMode(value: BoardViewMode): void;
  searchText: string;
  onSearch(text: string): void;
  onRefresh(): void;
  searchRef: Ref<HTMLInputElement>;
  headerRef: Ref<HTMLDivElement>;
  visible: boolean;
}

const modeIcons: Record<BoardViewMode, string> = {
  catalog: 'M4 4h7v7H4zM13 4h7v7h-7zM4 13h7v7H4zM13 13h7v7h-7z',
  gallery: 'M5 4h5a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1ZM14 4h5a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1h-5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1ZM5 13h5a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1v-5a1 1 0 0 1 1-1ZM14 13h5a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1h-5a1 1 0 0 1-1-1v-5a1 1 0 0 1 1-1Z',
  large: 'M4 4h16v11H4zM4 18h16v2H4z',
  list: 'M4 6h16M4 12h16M4 18h16',
  compact: 'M4 5h16M4 10h16M4 15h16M4 20h16',
};

/** The catalog's floating header: board, count, refresh, sort, modes and search. */
export function CatalogHeader(p: CatalogHeaderProps) {
  const style: CSSProperties = {
    transform: p.visible ? 'none' : 'translateY(-108%)',
    opacity: p.visible ? 1 : 0.95,
  };
  return (
    <div
      ref={p.headerRef}
      data-testid="catalog-header"
      style={style}
      className="absolute inset-x-0 top-0 z-20 border-b border-zinc-200 bg-white px-4 py-3 transition-[transform,opacity] duration-200 ease-out dark:border-zinc-800 dark:bg-zinc-950"
    >
      <div className="flex flex-wrap items-center gap-x-3 gap-y-2">
        <h1 className="flex items-baseline gap-2">
          <span className="text-xl font-bold text-[var(--accent)]">/{p.boardId}/</span>
          {p.title && <span className="text-sm text-zinc-500">{p.title}</span>}
        </h1>
        <span data-testid="thread-count" className="text-xs text-zinc-500">
          {p.count} threads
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
        <div className="ml-auto flex items-center gap-2">
          <SelectMenu
            ariaLabel="Sort threads"
            value={p.sortOption}
            options={catalogSortOptions.map((o) => ({ ...o }))}
            onChange={p.onSort}
            buttonClassName="min-w-[120px]"
            menuClassName="min-w-[140px]"
          />
          <div role="group" aria-label="View mode" className="flex overflow-hidden rounded-lg border border-zinc-200 dark:border-zinc-700">
            {catalogViewModes.map((m) => {
              const disabled = p.textOnlyMode && pictureModes.has(m.value);
              const active = m.value === p.mode;
              return (
                <button
                  key={m.value}
                  type="button"
                  title={disabled ? `${m.label} (Disabled in text-only mode)` : m.label}
                  aria-label={m.label}
                  aria-pressed={active}
                  onClick={() => p.onMode(disabled ? 'list' : m.value)}
                  className={
                    'p-1.5 ' +
                    (active
                      ? 'bg-[var(--accent)] text-white'
                      : 'text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800') +
                    (disabled ? ' cursor-not-allowed opacity-40' : '')
                  }
                >
                  <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true" className="h-4 w-4">
                    <path d={modeIcons[m.value]} />
                  </svg>
                </button>
              );
            })}
          </div>
        </div>
      </div>
      <div className="mt-3">
        <SearchInput value={p.searchText} onChange={p.onSearch} placeholder={`Search /${p.boardId}/...`} inputRef={p.searchRef} />
      </div>
    </div>
  );
}
