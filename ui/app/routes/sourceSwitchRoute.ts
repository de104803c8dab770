// A board page stays only where its source has the board. When the selected
// source changes while a board (or one of its threads) is open, the page waits
// for the new source's board list and then replaces the history entry: with
// the same board's catalog (its thread dropped: thread numbers belong to one
// source) when the list has that board, else with Home. A list that fails to
// load sends the user Home too, where its error is shown with a Retry.
import { useContext, useEffect, useRef } from 'react';
import { UNSAFE_NavigationContext, useLocation, useNavigate } from 'react-router';
import { useBoardStore } from '../../data/thread';
import type { Board } from '../../data/api';
import { useSettingsStore } from '../../core/settings/settingsStore';

/** The board id of a board path ("/board/g", "/board/g/thread/1"), or null. */
export function boardOfPath(pathname: string): string | null {
  const match = /^\/board\/([^/]+)/.exec(pathname);
  if (!match) return null;
  try {
    return decodeURIComponent(match[1]);
  } catch {
    return null;
  }
}

/** Where a board page goes once the new source's list has loaded (or failed): the path, or null to stay. */
export function pathAfterSwitch(pathname: string, list: { boards: readonly Board[]; error: string | null }): string | null {
  const boardId = boardOfPath(pathname);
  if (boardId === null) return null;
  if (list.error === null && list.boards.some((b) => b.board === boardId)) {
    const catalog = `/board/${encodeURIComponent(boardId)}`;
    return pathname === catalog ? null : catalog;
  }
  return '/';
}

export function useSourceSwitchRoute(): void {
  const hasHydrated = useSettingsStore((s) => s.hasHydrated);
  const source = useSettingsStore((s) => s.selectedSource);
  const location = useLocation();
  // Both read through refs: the navigate function changes with the location,
  // and a move of the page must not cancel a switch that is waiting for its list.
  const navigateTo = useNavigate();
  const navigate = useRef(navigateTo);
  navigate.current = navigateTo;
  const pathname = useRef(location.pathname);
  pathname.current = location.pathname;
  // Where the history is, which runs ahead of the location on screen while a
  // move waits for its view's code (the router keeps the old page meanwhile):
  // a thread opened just before the switch is where the user is.
  // Both the browser's history and the in-memory one carry their location.
  const history = useRef<Partial<{ location: { pathname: string } }>>({});
  history.current = useContext(UNSAFE_NavigationContext).navigator as typeof history.current;
  const whereNow = useRef(() => history.current.location?.pathname ?? pathname.current);
  // The source the page was last shown with; null until the settings have
  // loaded (the stored source arriving is no switch).
  const shownSource = useRef<string | null>(null);

  useEffect(() => {
    if (!hasHydrated) return;
    const before = shownSource.current;
    shownSource.current = source;
    if (before === null || before === source) return;
    const switchedAt = whereNow.current();
    if (boardOfPath(switchedAt) === null) return;

    let done = false;
    const settle = (): void => {
      const s = useBoardStore.getState();
      if (done || s.boardsSource !== source || !s.boardsLoaded) return;
      done = true;
      unsubscribe();
      // The user has gone elsewhere meanwhile: that choice stands.
      if (whereNow.current() !== switchedAt) return;
      const next = pathAfterSwitch(switchedAt, { boards: s.boards, error: s.boardsError });
      if (next !== null) void navigate.current(next, { replace: true });
    };
    const unsubscribe = useBoardStore.subscribe(settle);
    // The list may be asked for by the one who switched, or by nobody yet.
    const { showNsfw } = useSettingsStore.getState();
    void useBoardStore.getState().fetchBoards(false, showNsfw, source);
    settle();
    return () => {
      done = true;
      unsubscribe();
    };
  }, [hasHydrated, source]);
}
