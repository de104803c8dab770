import { useLayoutEffect, useState } from 'react';
import { useUiStore } from '../../core/uiStore';
import { NavItemLink } from '../navigation/NavItemLink';
import { OutlineIcon } from '../../core/controls/OutlineIcon';
import { libraryNavItems, mainNavItems, settingsNavItem } from '../navigation/navItems';
import { BoardTile } from './BoardRow';
import { QuickControls, nsfwButtonClass } from './QuickControls';
import { SidebarBoardArea } from './SidebarBoardArea';
import { refreshViews, toggleNsfw } from './sidebarActions';
import { favouriteRows } from './sidebarBoards';
import { sidebarIcons } from './sidebarIcons';
import { useSidebarData, type SidebarData } from './useSidebarData';
import { shortcutHint } from '../../core/shortcutHint';
import { SIDEBAR_ROOM_PROPERTY } from '../updater/useNoticeRoom';

const iconButton =
  'flex items-center justify-center rounded-lg text-zinc-500 transition-colors hover:bg-zinc-200/70 hover:text-zinc-800 dark:hover:bg-zinc-800 dark:hover:text-zinc-200';

/** What the expanded sidebar keeps while it is mounted, across collapsing and expanding it. */
export interface SidebarLocalState {
  filterText: string;
  setFilterText: (text: string) => void;
  libraryOpen: boolean;
  toggleLibrary: () => void;
  collapsedCategories: ReadonlySet<string>;
  toggleCategory: (name: string) => void;
}

function useSidebarLocalState(): SidebarLocalState {
  const [filterText, setFilterText] = useState('');
  const [libraryOpen, setLibraryOpen] = useState(false);
  const [collapsedCategories, setCollapsedCategories] = useState<ReadonlySet<string>>(() => new Set());
  return {
    filterText,
    setFilterText,
    libraryOpen,
    toggleLibrary: () => setLibraryOpen((open) => !open),
    collapsedCategories,
    toggleCategory: (name) =>
      setCollapsedCategories((prev) => {
        const next = new Set(prev);
        if (next.has(name)) next.delete(name);
        else next.add(name);
        return next;
      }),
  };
}

// The part between the header and the bottom controls scrolls as a whole when
// the window is too short for it, so every entry stays reachable; the board
// area keeps a height of its own and scrolls inside.
const middleClass = 'pane-scrollbar flex min-h-0 flex-1 flex-col overflow-y-auto';

/** The left column of every page; collapsed it shrinks to an icon rail. */
export function Sidebar() {
  const data = useSidebarData();
  // Kept here, where it lasts while the sidebar is mounted: the collapsed and
  // the expanded forms below come and go with the setting.
  const local = useSidebarLocalState();
  const givesWay = useUiStore((s) => s.sidebarGivesWay);
  const heldOpen = useUiStore((s) => s.sidebarHeldOpen);
  const collapsed = data.sidebarCollapsed || (givesWay && !heldOpen);
  const width = collapsed ? '4rem' : '15rem';
  // The same width for what floats beside the sidebar (the update card).
  useLayoutEffect(() => {
    const root = document.documentElement.style;
    root.setProperty(SIDEBAR_ROOM_PROPERTY, width);
    return () => {
      root.removeProperty(SIDEBAR_ROOM_PROPERTY);
    };
  }, [width]);
  return (
    <aside
      data-testid="sidebar"
      data-collapsed={collapsed ? 'true' : 'false'}
      className={
        'flex h-full shrink-0 flex-col overflow-hidden border-r border-zinc-200/80 bg-zinc-50 transition-[width] duration-200 dark:border-zinc-800/80 dark:bg-zinc-950'
      }
      style={{ width }}
    >
      {collapsed ? <CollapsedBody data={data} /> : <ExpandedBody data={data} local={local} />}
    </aside>
  );
}

// While the sidebar gives way to a board's panes, opening and closing it again
// lasts only as long as that: the stored choice stays the user's own.
function expandSidebar(data: SidebarData) {
  // A board whose panes want the room keeps the sidebar open once asked to.
  useUiStore.getState().setSidebarHeldOpen(true);
  if (data.sidebarCollapsed) data.setSidebarCollapsed(false);
}

function collapseSidebar(data: SidebarData) {
  const ui = useUiStore.getState();
  if (ui.sidebarGivesWay && ui.sidebarHeldOpen) ui.setSidebarHeldOpen(false);
  else data.setSidebarCollapsed(true);
}

function counts(data: SidebarData) {
  return { watchlistUnread: data.watchlistUnread, filterWatcherUnseen: data.filterWatcherUnseen };
}

function ExpandedBody({ data, local }: { data: SidebarData; local: SidebarLocalState }) {
  const openCommandPalette = useUiStore((s) => s.openCommandPalette);
  const { filterText, setFilterText, libraryOpen, toggleLibrary } = local;
  const icon = { showNsfw: data.showNsfw, source: data.selectedSource, blurNsfw: data.blurNsfw };
  return (
    <>
      <div className="flex shrink-0 items-center gap-2 border-b border-zinc-200/80 px-3 py-3 dark:border-zinc-800/80">
        <img src="/app-icon.png" alt="Driftwell" className="h-8 w-8 shrink-0 rounded-lg" />
        <div className="min-w-0 flex-1 leading-tight">
          <div className="truncate text-sm font-bold text-[var(--accent-text)]">Driftwell</div>
          <div className="truncate text-[10px] text-zinc-500">Desktop</div>
        </div>
        <button type="button" title="Collapse sidebar" onClick={() => collapseSidebar(data)} className={iconButton + ' h-7 w-7'}>
          <OutlineIcon d={sidebarIcons.chevronLeft} className="h-4 w-4" strokeWidth={2} />
        </button>
      </div>
      <div data-testid="sidebar-middle" className={middleClass}>
      <div className="shrink-0 px-2 pt-2">
        <button
          type="button"
          onClick={openCommandPalette}
          className="flex w-full items-center gap-2 rounded-lg border border-zinc-200/80 bg-white/70 px-2.5 py-1.5 text-left text-zinc-500 transition-colors hover:border-zinc-300 dark:border-zinc-800 dark:bg-zinc-900/60 dark:hover:border-zinc-700"
        >
          <OutlineIcon d={sidebarIcons.magnifier} className="h-3.5 w-3.5 shrink-0" strokeWidth={2} />
          <span className="flex-1 text-xs">Search...</span>
          <span className="font-mono text-[10px]">{shortcutHint('K')}</span>
        </button>
      </div>
      <nav aria-label="Main" className="flex shrink-0 flex-col gap-0.5 px-2 pt-2">
        {mainNavItems.map((item) => (
          <NavItemLink key={item.to} item={item} collapsed={false} {...counts(data)} />
        ))}
      </nav>
      <div className="shrink-0 px-2 pt-1">
        <button
          type="button"
          aria-expanded={libraryOpen}
          onClick={toggleLibrary}
          className="flex w-full items-center justify-between px-3 py-1.5 text-[11px] tracking-wider text-zinc-500 uppercase hover:text-zinc-700 dark:hover:text-zinc-300"
        >
          Library
          <OutlineIcon d={libraryOpen ? sidebarIcons.chevronDown : sidebarIcons.chevronRight} className="h-3 w-3" strokeWidth={2} />
        </button>
        {libraryOpen && (
          <div className="flex flex-col gap-0.5">
            {libraryNavItems.map((item) => (
              <NavItemLink key={item.to} item={item} collapsed={false} {...counts(data)} />
            ))}
          </div>
        )}
        <NavItemLink item={settingsNavItem} collapsed={false} watchlistUnread={0} filterWatcherUnseen={0} />
      </div>
      <div className="mx-3 my-2 h-px shrink-0 bg-zinc-200 dark:bg-zinc-800" />
      <div className="shrink-0 px-2 pb-1">
        <label className="relative block">
          <span className="sr-only">Filter boards</span>
          <OutlineIcon
            d={sidebarIcons.magnifier}
            className="pointer-events-none absolute top-1/2 left-2 h-3.5 w-3.5 -translate-y-1/2 text-zinc-400"
            strokeWidth={2}
          />
          <input
            type="text"
            value={filterText}
            onChange={(e) => setFilterText(e.target.value)}
            placeholder="Filter boards..."
            className="w-full rounded-lg border border-zinc-200/80 bg-white/70 py-1.5 pr-2 pl-7 text-xs outline-none focus:outline-1 focus:outline-[var(--accent)] dark:border-zinc-800 dark:bg-zinc-900/60"
          />
        </label>
      </div>
      <SidebarBoardArea data={data} filterText={filterText} icon={icon} collapsedCategories={local.collapsedCategories} toggleCategory={local.toggleCategory} />
      </div>
      <QuickControls sources={data.sources} selectedSource={data.selectedSource} showNsfw={data.showNsfw} />
    </>
  );
}

function CollapsedBody({ data }: { data: SidebarData }) {
  const openCommandPalette = useUiStore((s) => s.openCommandPalette);
  const icon = { showNsfw: data.showNsfw, source: data.selectedSource, blurNsfw: data.blurNsfw };
  const favourites = favouriteRows(data.favoriteBoards, data.boardMap, data.showNsfw);
  return (
    <>
      <div className="flex shrink-0 flex-col items-center gap-1.5 border-b border-zinc-200/80 py-3 dark:border-zinc-800/80">
        <img src="/app-icon.png" alt="Driftwell" className="h-9 w-9 rounded-lg" />
        <button type="button" title="Expand sidebar" onClick={() => expandSidebar(data)} className={iconButton + ' h-7 w-7'}>
          <OutlineIcon d={sidebarIcons.chevronRight} className="h-4 w-4" strokeWidth={2} />
        </button>
      </div>
      <div data-testid="sidebar-middle" className={middleClass}>
      <div className="flex shrink-0 justify-center pt-2">
        <button type="button" title={`Search (${shortcutHint('K')})`} onClick={openCommandPalette} className={iconButton + ' h-8 w-8'}>
          <OutlineIcon d={sidebarIcons.magnifier} className="h-4 w-4" strokeWidth={2} />
        </button>
      </div>
      <nav aria-label="Main" className="flex shrink-0 flex-col gap-0.5 px-2 pt-2">
        {[...mainNavItems, ...libraryNavItems].map((item) => (
          <NavItemLink key={item.to} item={item} collapsed {...counts(data)} />
        ))}
        <NavItemLink item={settingsNavItem} collapsed watchlistUnread={0} filterWatcherUnseen={0} />
      </nav>
      <div className="mx-2 my-2 h-px shrink-0 bg-zinc-200 dark:bg-zinc-800" />
      <div data-testid="sidebar-tiles" className="pane-scrollbar flex min-h-[6rem] flex-1 flex-col items-center gap-2 overflow-y-auto pb-2">
        {favourites.map((b) => (
          <BoardTile key={b.board} board={b} icon={icon} />
        ))}
      </div>
      </div>
      <div className="flex shrink-0 flex-col items-center gap-1 border-t border-zinc-200/80 py-2 dark:border-zinc-800/80">
        <button
          type="button"
          title={data.showNsfw ? 'NSFW on' : 'Safe mode'}
          onClick={toggleNsfw}
          className={'h-8 w-8 rounded-lg text-[11px] font-semibold ' + nsfwButtonClass(data.showNsfw)}
        >
          {data.showNsfw ? 'N' : 'S'}
        </button>
        <button type="button" title="Refresh boards" onClick={refreshViews} className={iconButton + ' h-8 w-8'}>
          <OutlineIcon d={sidebarIcons.refresh} className="h-4 w-4" strokeWidth={2} />
        </button>
      </div>
    </>
  );
}
