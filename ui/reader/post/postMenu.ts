// The context menu of a post card: its request is built at the right click
// from the post as drawn, and every item calls one store action or one
// platform operation, neither awaited nor confirmed.
import type { MouseEvent as ReactMouseEvent } from 'react';
import { apiConfig, postHasFile } from '../../data/api';
import { useBlockedUsersStore, hiddenPostSnippet, useHiddenPostsStore } from '../../data/library';
import type { FilterAction, FilterType } from '../../data/filters';
import { useFiltersStore } from '../../data/filters';
import type { Post } from '../../data/api';
import { enqueue, type DownloadRequest } from '../../data/downloads/enqueue';
import { platformService } from '../../core/platformService';
import { showToast } from '../../core/toastStore';
import type { ContextMenuItem, ContextMenuRequest } from '../../core/uiStore';
import { useUiStore } from '../../core/uiStore';
import { postFlagCodes, postThreadNo, postWebUrl } from '../postLinks';
import { posterId, textField } from './postCardModel';

const ignore = () => undefined;

/** The download of a post's file: its name (or `tim`) with the extension; videos hinted as videos, all else as images. */
export function mediaDownloadRequest(post: Post & { tim: number; ext: string }, boardId: string): DownloadRequest {
  const ext = post.ext;
  return {
    url: apiConfig.fullMediaUrl(boardId, post.tim, ext, post.archive_file_url),
    filename: `${textField(post.filename) ?? String(post.tim)}${ext}`,
    kindHint: ext === '.webm' || ext === '.mp4' || ext === '.mov' ? 'video' : 'image',
  };
}

function addRule(type: FilterType, action: FilterAction, pattern: string): void {
  useFiltersStore.getState().addFilter({ enabled: true, type, action, pattern });
}

/** Hides the post and offers to take that back for as long as the toast shows. */
function hideWithUndo(boardId: string, post: Post, threadNo: number): void {
  const hidden = useHiddenPostsStore.getState();
  hidden.hidePost(boardId, post.no, threadNo, hiddenPostSnippet(post));
  showToast(`Post No.${post.no} hidden`, { label: 'Undo', run: () => useHiddenPostsStore.getState().unhidePost(boardId, post.no) });
}

/**
 * The items for a post. The web link is the thread on the source's own site;
 * where the page knows no address for the source, the link items are left out.
 */
export function postMenuItems(post: Post, boardId: string, sourceId?: string | null): ContextMenuItem[] {
  const items: ContextMenuItem[] = [];
  const threadNo = postThreadNo(post);
  const link = postWebUrl(boardId, threadNo, post.no, sourceId);
  if (link) {
    items.push({ id: 'copy-link', label: 'Copy Link', onSelect: () => void platformService.copyText(link).catch(ignore) });
    items.push({ id: 'open-browser', label: 'Open in Browser', onSelect: () => void platformService.openUrl(link).catch(ignore) });
  }
  if (postHasFile(post)) {
    const media = apiConfig.fullMediaUrl(boardId, post.tim, post.ext, post.archive_file_url);
    const request = mediaDownloadRequest(post, boardId);
    items.push({ id: 'copy-media-link', label: 'Copy Media Link', onSelect: () => void platformService.copyText(media).catch(ignore) });
    items.push({ id: 'download-media', label: 'Download Media', onSelect: () => void enqueue(request).catch(ignore) });
  }
  items.push({
    id: 'hide-post',
    label: 'Hide Post',
    onSelect: () => hideWithUndo(boardId, post, threadNo),
  });
  const id = posterId(post);
  if (id) {
    items.push({ id: 'block-poster', label: `Block Poster (${id})`, onSelect: () => useBlockedUsersStore.getState().blockUser(id, boardId) });
    items.push({ id: 'hide-id', label: `Hide ID: ${id}`, onSelect: () => addRule('userId', 'hide', id) });
    items.push({ id: 'highlight-id', label: `Highlight ID: ${id}`, onSelect: () => addRule('userId', 'highlight', id) });
  }
  const trip = textField(post.trip);
  if (trip) {
    items.push({ id: 'hide-trip', label: `Hide Trip: ${trip}`, onSelect: () => addRule('tripcode', 'hide', trip) });
    items.push({ id: 'highlight-trip', label: `Highlight Trip: ${trip}`, onSelect: () => addRule('tripcode', 'highlight', trip) });
  }
  for (const code of postFlagCodes(post)) {
    const lower = code.toLowerCase();
    items.push({ id: `hide-country-${lower}`, label: `Hide Country: ${code}`, onSelect: () => addRule('country', 'hide', code) });
    items.push({ id: `highlight-country-${lower}`, label: `Highlight Country: ${code}`, onSelect: () => addRule('country', 'highlight', code) });
  }
  const md5 = textField(post.md5);
  if (md5) {
    items.push({ id: 'hide-md5', label: 'Hide Image Hash (md5)', onSelect: () => addRule('imageHash', 'hide', md5) });
    items.push({ id: 'highlight-md5', label: 'Highlight Image Hash (md5)', onSelect: () => addRule('imageHash', 'highlight', md5) });
  }
  return items;
}

export function postMenuRequest(x: number, y: number, post: Post, boardId: string, sourceId?: string | null): ContextMenuRequest {
  return { x, y, title: `/${boardId}/ No.${post.no}`, items: postMenuItems(post, boardId, sourceId) };
}

/** The card's right click: our menu instead of the web view's, and none for the cards around it. */
export function openPostMenu(event: ReactMouseEvent, post: Post, boardId: string, sourceId?: string | null): void {
  event.preventDefault();
  event.stopPropagation();
  useUiStore.getState().openContextMenu(postMenuRequest(event.clientX, event.clientY, post, boardId, sourceId));
}
