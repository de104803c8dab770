// Fetching ahead on hover and focus: the catalog of a board card, the thread
// of a thread card, the images of a post. Fire and forget; failures vanish.
import { useSettingsStore } from '../../core/settings/settingsStore';
import { apiConfig } from '../api';
import { useBoardStore } from './boardStore';
import type { Post, RequestPriority } from '../api';
import { prefetchImage } from '../cache';
import { useThreadStore } from './threadStore';

const stillImageExts = new Set(['.jpg', '.jpeg', '.png', '.gif', '.webp']);

function currentSettings() {
  const { showNsfw, selectedSource } = useSettingsStore.getState();
  return { showNsfw, source: selectedSource };
}

/** A thread asked for ahead: in the background on a hover, for the user on a press or a route entered. */
export function prefetchThreadData(boardId: string, threadNo: number, priority: RequestPriority = 'background'): void {
  const { showNsfw, source } = currentSettings();
  void useThreadStore.getState().prefetchThread(boardId, threadNo, showNsfw, source, priority);
}

export function prefetchBoardCatalog(boardId: string): void {
  const { showNsfw, source } = currentSettings();
  void useBoardStore.getState().prefetchCatalog(boardId, showNsfw, source);
}

/** The post's thumbnail, and for still images and GIFs its file too (videos and PDFs are left alone). */
export function prefetchPostMedia(boardId: string, post: Post): void {
  if (post.tim === undefined || post.tim === null) return;
  prefetchImage(apiConfig.thumbnailUrl(boardId, post.tim, post.archive_thumb_url));
  if (!post.ext) return;
  if (stillImageExts.has(post.ext.toLowerCase())) {
    prefetchImage(apiConfig.fullMediaUrl(boardId, post.tim, post.ext, post.archive_file_url));
  }
}
