// The pure parts of a post card: what its header, chips, caption and media
// item show, computed from the post without drawing anything.
import { apiConfig, postHasFile } from '../../data/api';
import type { FilterRule } from '../../data/filters';
import type { Post } from '../../data/api';
import { firstChars, formatBytes, mediaTypeFromExt, type MediaItem } from '../../data/thread';

export { postHasFile as hasMedia } from '../../data/api';

/** A board field that is not text counts as absent. */
export function textField(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** The poster ID, or none: an empty ID is no ID. */
export function posterId(post: Post): string | undefined {
  const id = textField(post.id);
  return id && id.trim() ? id : undefined;
}

const SUBJECT_ENTITIES: readonly [RegExp, string][] = [
  [/&gt;/g, '>'],
  [/&lt;/g, '<'],
  [/&quot;/g, '"'],
  [/&amp;/g, '&'],
  [/&#0?39;/g, "'"],
];

/** A subject as the header shows it: the usual entities decoded once, "&apos;" left alone. */
export function decodeSubject(sub: string): string {
  let out = sub;
  for (const [pattern, replacement] of SUBJECT_ENTITIES) out = out.replace(pattern, replacement);
  return out;
}

export type NameTone = 'admin' | 'mod' | 'anonymous' | 'named';

export function nameTone(name: string, capcode: string | undefined): NameTone {
  if (capcode === 'admin') return 'admin';
  if (capcode === 'mod') return 'mod';
  return name === 'Anonymous' ? 'anonymous' : 'named';
}

/**
 * The ID chip's colours: "#" and the ID's first six characters when they are
 * six hex digits, with "22" appended for the background; none otherwise. The
 * ID is board text, so it reaches the page only as a checked colour value.
 */
export function idChipColors(id: string): { color: string; backgroundColor: string } | null {
  const six = id.slice(0, 6);
  if (!/^[0-9a-fA-F]{6}$/.test(six)) return null;
  return { color: `#${six}`, backgroundColor: `#${six}22` };
}

const FILTER_TYPE_LABELS: Record<string, string> = {
  keyword: 'Keyword',
  regex: 'Regex',
  userId: 'ID',
  tripcode: 'Trip',
  country: 'Country',
  imageHash: 'MD5',
};

export function filterTypeLabel(type: string): string {
  return FILTER_TYPE_LABELS[type] ?? 'Filter';
}

/** A pattern for a chip: whole up to 18 characters, else its first 15 and "..."; cut between whole characters. */
export function shortenPattern(pattern: string): string {
  const trimmed = pattern.trim();
  const chars = Array.from(trimmed);
  return chars.length <= 18 ? trimmed : `${chars.slice(0, 15).join('')}...`;
}

export interface ReasonChips {
  chips: { key: string; text: string; title: string }[];
  more: number;
}

export function reasonChips(rules: readonly FilterRule[] | undefined): ReasonChips {
  const list = rules ?? [];
  return {
    chips: list.slice(0, 3).map((rule, i) => ({
      key: `${rule.id}-${i}`,
      text: `${filterTypeLabel(rule.type)}: ${shortenPattern(rule.pattern)}`,
      title: `Highlight match: ${rule.pattern}`,
    })),
    more: Math.max(0, list.length - 3),
  };
}

/** "<name><ext>", then " (<size>, <w>x<h>)" with the parts that are known. */
export function mediaCaption(post: Post): string {
  const name = `${textField(post.filename) ?? ''}${textField(post.ext) ?? ''}`;
  const parts: string[] = [];
  if (typeof post.fsize === 'number') parts.push(formatBytes(post.fsize));
  if (typeof post.w === 'number' && typeof post.h === 'number') parts.push(`${post.w}x${post.h}`);
  return parts.length ? `${name} (${parts.join(', ')})` : name;
}

/** The post's medium as a one-item list entry for the viewer. */
export function mediaItemOf(post: Post, boardId: string): MediaItem | null {
  if (!postHasFile(post)) return null;
  const item: MediaItem = {
    url: apiConfig.fullMediaUrl(boardId, post.tim, post.ext, post.archive_file_url),
    thumbnailUrl: apiConfig.thumbnailUrl(boardId, post.tim, post.archive_thumb_url),
    type: mediaTypeFromExt(post.ext),
    post,
    boardId,
  };
  const filename = textField(post.filename);
  if (filename !== undefined) item.filename = filename;
  if (typeof post.w === 'number') item.width = post.w;
  if (typeof post.h === 'number') item.height = post.h;
  if (typeof post.fsize === 'number') item.fileSize = post.fsize;
  return item;
}

/**
 * The list and the position the viewer opens on. With a list but no index,
 * the post's own item is looked up by its number, so the viewer never opens
 * on someone else's file.
 */
export function viewerOpening(
  post: Post,
  boardId: string,
  allMedia: readonly MediaItem[] | undefined,
  mediaIndex: number | undefined,
): { items: MediaItem[]; index: number } | null {
  if (allMedia) {
    if (typeof mediaIndex === 'number') return { items: allMedia as MediaItem[], index: mediaIndex };
    const found = allMedia.findIndex((item) => item.post.no === post.no);
    return { items: allMedia as MediaItem[], index: found < 0 ? 0 : found };
  }
  const item = mediaItemOf(post, boardId);
  return item ? { items: [item], index: 0 } : null;
}

/** "1 reply", "2 replies". */
export function countLabel(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** The first n characters of a text, never splitting a character. */
export const snippet = firstChars;
