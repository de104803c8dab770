import { useRef } from 'react';
import { Outlet, useLocation } from 'react-router';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { DownloadEventsBridge } from '../../downloads';
import { Sidebar } from '../sidebar/Sidebar';
import { CommandPalette } from '../palette/CommandPalette';
import { ShortcutHelp } from '../shortcutHelp/ShortcutHelp';
import { ContextMenu } from '../contextMenu/ContextMenu';
import './frameTestHook';
import { StorageNotice } from './StorageNotice';
import { SavedFileNotice } from '../../core/files/SavedFileNotice';
import { isBoardPath, useScrollMemory } from './useScrollMemory';
import { NOTICE_ROOM_PROPERTY } from '../updater/useNoticeRoom';
import { useSourceSwitchRoute } from '../routes/sourceSwitchRoute';

/** The application frame: sidebar, the routed page, the page-wide overlays. */
export function AppShell() {
  const location = useLocation();
  const restoreNavigation = useSettingsStore((s) => s.restoreNavigation);
  const mainRef = useRef<HTMLElement>(null);
  const onBoard = isBoardPath(location.pathname);
  useScrollMemory(mainRef, location, restoreNavigation);
  useSourceSwitchRoute();

  return (
    <div data-testid="app-frame" className="app-shell flex h-screen overflow-hidden text-zinc-900 dark:text-zinc-100">
      <Sidebar />
      {/* The strip the update card keeps free (none while it is hidden): no control sits beneath the card. */}
      <main
        ref={mainRef}
        className={'flex min-w-0 flex-1 flex-col ' + (onBoard ? 'overflow-hidden' : 'pane-scrollbar overflow-y-auto')}
        style={{ marginBottom: `var(${NOTICE_ROOM_PROPERTY}, 0px)` }}
      >
        <StorageNotice />
        <div className={'min-h-0 flex-1' + (onBoard ? ' overflow-hidden' : '')}>
          <Outlet />
        </div>
      </main>
      <CommandPalette />
      <ShortcutHelp />
      <ContextMenu />
      <DownloadEventsBridge />
      <SavedFileNotice />
    </div>
  );
}
