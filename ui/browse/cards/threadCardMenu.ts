// The context menu of a catalog card (and, cut short, of a compact row):
// the thread's web link, the OP's file, and filter rules for its poster ID,
// tripcode, countries and image hash.
import type { MouseEvent } from 'react';
import { apiConfig } from '../../data/api';
import type { FilterAction, FilterType } from '../../data/filters';
import { useFiltersStore } from '../../data/filters';
import type { CatalogThread, Post } from '../../data/api';
import { postFlagCodes, threadWebUrl } from '../../reader';
import { enqueue } from '../../data/downloads/enqueue';
import { platformService } from '../../core/platformService';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useUiStore, type ContextMenuItem } from '../../core/uiStore';
import { hasLiveMedia, mediaKind } from './cardText';

/** What the menu's actions call; the live services by default, fakes in tests. */
export interface CardMenuActions {
  copyText(text: string): void;
  openUrl(url: string): void;
  download?(request: { url: string; filename: string; kindHint: 'image' | 'video' }): void;
  addFilter(type: FilterType, action: FilterAction, pattern: string): void;
}

export interface CardMenuOptions {
  /** The source whose site the web link points at. */
  source: string;
  /** The compact row's shorter menu: links, media and poster ID only. */
  compact?: boolean;
}

/** "<filename or tim><ext>": the name the OP's file is saved under. */
export function opMediaFilename(op: Post): string {
  return `${op.filename || String(op.tim)}${op.ext ?? ''}`;
}

export function threadCardMenuItems(thread: CatalogThread, options: CardMenuOptions, actions: CardMenuActions): ContextMenuItem[] {
  const { op, boardId } = thread;
  const items: ContextMenuItem[] = [];
  // Only where the source's own site is known: never a link to the wrong site.
  const webUrl = threadWebUrl(boardId, op.no, options.source);
  if (webUrl) {
    items.push({ id: 'copy-link', label: 'Copy Link', onSelect: () => actions.copyText(webUrl) });
    items.push({ id: 'open-browser', label: 'Open in Browser', onSelect: () => actions.openUrl(webUrl) });
  }
  if (hasLiveMedia(op)) {
    const mediaUrl = apiConfig.fullMediaUrl(boardId, op.tim!, op.ext!, op.archive_file_url);
    items.push({ id: 'copy-media-link', label: 'Copy Media Link', onSelect: () => actions.copyText(mediaUrl) });
    const download = actions.download;
    if (download) {
      const request = { url: mediaUrl, filename: opMediaFilename(op), kindHint: mediaKind(op.ext) === 'video' ? 'video' : 'image' } as const;
      items.push({ id: 'download-media', label: 'Download OP Media', onSelect: () => download(request) });
    }
  }
  const rule = (id: string, label: string, type: FilterType, action: FilterAction, pattern: string) =>
    items.push({ id, label, onSelect: () => actions.addFilter(type, action, pattern) });
  if (op.id) {
    rule('hide-id', `Hide ID: ${op.id}`, 'userId', 'hide', op.id);
    rule('highlight-id', `Highlight ID: ${op.id}`, 'userId', 'highlight', op.id);
  }
  if (options.compact) return items;
  if (op.trip) {
    rule('hide-trip', `Hide Trip: ${op.trip}`, 'tripcode', 'hide', op.trip);
    rule('highlight-trip', `Highlight Trip: ${op.trip}`, 'tripcode', 'highlight', op.trip);
  }
  for (const code of postFlagCodes(op)) {
    const id = code.toLowerCase();
    rule(`hide-country-${id}`, `Hide Country: ${code}`, 'country', 'hide', code);
    rule(`highlight-country-${id}`, `Highlight Country: ${code}`, 'country', 'highlight', code);
  }
  if (op.md5) {
    rule('hide-md5', 'Hide Image Hash (md5)', 'imageHash', 'hide', op.md5);
    rule('highlight-md5', 'Highlight Image Hash (md5)', 'imageHash', 'highlight', op.md5);
  }
  return items;
}

const ignore = () => {};

export const liveCardMenuActions: CardMenuActions = {
  copyText: (text) => void platformService.copyText(text).catch(ignore),
  openUrl: (url) => void platformService.openUrl(url).catch(ignore),
  download: (request) => void enqueue(request).catch(ignore),
  addFilter: (type, action, pattern) => void useFiltersStore.getState().addFilter({ enabled: true, type, action, pattern }),
};

/** Opens the card's menu at the pointer; the web view's own menu and the card's link stay out of it. */
export function openThreadCardMenu(event: MouseEvent, thread: CatalogThread, options: { compact?: boolean } = {}): void {
  event.preventDefault();
  event.stopPropagation();
  const source = useSettingsStore.getState().selectedSource;
  useUiStore.getState().openContextMenu({
    x: event.clientX,
    y: event.clientY,
    title: `/${thread.boardId}/ Thread No.${thread.op.no}`,
    items: threadCardMenuItems(thread, { source, compact: options.compact }, liveCardMenuActions),
  });
}
