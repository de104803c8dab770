// The short texts the personal stores keep of a post: a thread's title and
// the first characters of a comment as plain text. Lengths count characters
// (code points), so a cut never splits an emoji or another astral character.
import type { Post } from '../api';
import { decodeEntities, firstChars, htmlToText } from './textUtils';

export { firstChars };

export const TITLE_LENGTH = 60;
export const BOOKMARK_SNIPPET_LENGTH = 100;
export const HIDDEN_SNIPPET_LENGTH = 80;

/** The first n characters of a post's comment as plain text. */
export function commentSnippet(post: Post | undefined, n: number): string {
  return firstChars(htmlToText(post?.com), n);
}

/** A thread's title: the opening post's subject, else the start of its comment; empty when it has neither. */
export function threadTitle(op: Post | undefined): string {
  const subject = decodeEntities(op?.sub);
  return subject || commentSnippet(op, TITLE_LENGTH);
}
