import { useEffect, useMemo } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useBoardStore } from '../../data/thread';
import { useWatchlistStore } from '../../data/library';
import { useFilterWatcherStore } from '../../data/filters';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useBoardSettings } from '../../core/settings/useBoardSettings';
import { boardMapOf, offeredSources } from './sidebarBoards';

/** The settings, board list and counts the sidebar reads, and its board list loading. */
export function useSidebarData() {
  const boardSettings = useBoardSettings();
  const collapse = useSettingsStore(useShallow((s) => ({ sidebarCollapsed: s.sidebarCollapsed, setSidebarCollapsed: s.setSidebarCollapsed })));
  const boards = useBoardStore((s) => s.boards);
  const fetchBoards = useBoardStore((s) => s.fetchBoards);
  // Plain numbers: the selectors run on every change of their store.
  const watchlistUnread = useWatchlistStore((s) => s.totalUnread());
  const filterWatcherUnseen = useFilterWatcherStore((s) => s.unseenCount());

  const { hasHydrated, showNsfw, selectedSource } = boardSettings;
  useEffect(() => {
    if (hasHydrated) void fetchBoards(false, showNsfw, selectedSource);
  }, [hasHydrated, showNsfw, selectedSource, fetchBoards]);

  const boardMap = useMemo(() => boardMapOf(boards), [boards]);
  const sources = useMemo(() => offeredSources(showNsfw), [showNsfw]);

  return { ...boardSettings, ...collapse, boards, boardMap, sources, watchlistUnread, filterWatcherUnseen };
}

export type SidebarData = ReturnType<typeof useSidebarData>;
