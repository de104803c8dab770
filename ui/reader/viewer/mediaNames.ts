import type { DownloadKind } from '../../data/downloads/downloadsStore';
import type { MediaItem, MediaType } from '../../data/thread';

const MAX_NAME_UNITS = 180;

/**
 * A name fit to save under: runs of characters that file systems refuse become
 * one "_", runs of white space one space, the ends are trimmed, and the result
 * is cut to 180 UTF-16 units without splitting a character in two.
 */
export function sanitizeMediaName(text: string): string {
  const cleaned = text
    .replace(/[\\/:*?"<>|]+/g, '_')
    .replace(/\s+/g, ' ')
    .trim();
  if (cleaned.length <= MAX_NAME_UNITS) return cleaned;
  let end = MAX_NAME_UNITS;
  const last = cleaned.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return cleaned.slice(0, end);
}

/** The thread a post belongs to: its `resto`, or its own number for an opening post. */
export function threadNoOf(post: { no: number; resto?: number }): number {
  return post.resto ? post.resto : post.no;
}

export function mediaSaveName(item: MediaItem): string {
  const { post } = item;
  const namePart = sanitizeMediaName(item.filename ? item.filename : `file_${post.no}`);
  const ext = post.ext ?? '';
  return sanitizeMediaName(`driftwell_${item.boardId}_${threadNoOf(post)}_${post.no}_${namePart}${ext}`);
}

export function downloadKindOf(type: MediaType): DownloadKind {
  if (type === 'video') return 'video';
  if (type === 'pdf') return 'other';
  return 'image';
}

export type ReverseSearchId = 'google' | 'saucenao' | 'yandex' | 'iqdb';

export const REVERSE_SEARCH_SERVICES: ReadonlyArray<{ id: ReverseSearchId; label: string; base: string; path: string }> = [
  { id: 'google', label: 'Google Lens', base: 'https://lens.google.com', path: '/uploadbyurl?url=' },
  { id: 'saucenao', label: 'SauceNAO', base: 'https://saucenao.com', path: '/search.php?url=' },
  { id: 'yandex', label: 'Yandex Images', base: 'https://yandex.com', path: '/images/search?rpt=imageview&url=' },
  { id: 'iqdb', label: 'IQDB', base: 'https://iqdb.org', path: '/?url=' },
];

export function reverseSearchUrl(id: ReverseSearchId, mediaUrl: string): string {
  const service = REVERSE_SEARCH_SERVICES.find((s) => s.id === id) ?? REVERSE_SEARCH_SERVICES[0];
  return `${service.base}${service.path}${encodeURIComponent(mediaUrl)}`;
}
