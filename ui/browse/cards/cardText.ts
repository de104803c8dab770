// What a catalog card reads from its opening post, as plain text and flags.
import type { Post } from '../../data/api';
import { mediaTypeFromExt } from '../../data/api';
import { catalogOpTexts, decodeEntities } from '../../data/thread';

export type MediaKind = 'video' | 'gif' | 'pdf' | null;

/** Videos, GIFs and PDFs get a badge; plain images none. */
export function mediaKind(ext: string | null | undefined): MediaKind {
  const type = mediaTypeFromExt(ext);
  return type === 'image' ? null : type;
}

/** "WEBM", "GIF": the extension without its dot, in upper case. */
export function badgeLabel(ext: string): string {
  return ext.replace(/^\./, '').toUpperCase();
}

/** The OP has a file it can show or hand out: a media id, an extension, and the file not deleted. */
export function hasLiveMedia(op: Post): boolean {
  return op.tim !== undefined && op.tim !== null && !!op.ext && op.filedeleted !== 1;
}

export const cardSubject = (op: Post): string => catalogOpTexts(op).subject;
export const cardComment = (op: Post): string => catalogOpTexts(op).comment;
/** The poster's name as text (the boards send it entity-encoded). */
export const cardName = (op: Post): string => decodeEntities(op.name) || 'Anonymous';
