// The two searches of the archives page, over local snapshots only.
import { decodeEntities, htmlToText } from '../../data/thread';
import type { ArchivedPost, ArchiveSnapshot } from '../../data/library';

/** At most this many post cards are drawn. */
export const MAX_POST_CARDS = 220;

const lower = (v: unknown) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v)).toLowerCase();

/** Snapshots whose board, thread number, title or snippet contains the query (trimmed, any case). */
export function matchSnapshots(snapshots: readonly ArchiveSnapshot[], query: string): ArchiveSnapshot[] {
  const q = query.trim().toLowerCase();
  if (q === '') return snapshots.slice();
  return snapshots.filter(
    (s) =>
      lower(s.boardId).includes(q) ||
      String(s.threadNo).includes(q) ||
      lower(s.title).includes(q) ||
      lower(s.snippet).includes(q),
  );
}

export const postSubject = (p: ArchivedPost) => decodeEntities(typeof p.sub === 'string' ? p.sub : '');
export const postText = (p: ArchivedPost) => htmlToText(typeof p.com === 'string' ? p.com : '');

/** Posts whose number, subject, comment text or poster id contains the query (trimmed, any case). */
export function matchPosts(posts: readonly ArchivedPost[], query: string): ArchivedPost[] {
  const q = query.trim().toLowerCase();
  if (q === '') return posts.slice();
  return posts.filter(
    (p) =>
      String(p.no ?? '').includes(q) ||
      postSubject(p).toLowerCase().includes(q) ||
      postText(p).toLowerCase().includes(q) ||
      lower(p.id).includes(q),
  );
}
