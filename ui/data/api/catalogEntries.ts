// A catalog answer as the views can trust it. The proxy relays what each
// source sends, so an entry may be no object at all, carry a number where a
// text belongs, or repeat a thread. Views draw every field as it stands; a
// value of the wrong kind must never reach them.
import type { Post } from './imageboardTypes';

const textFields = [
  'sub', 'com', 'name', 'trip', 'id', 'capcode', 'country', 'country_name', 'board_flag', 'flag_name',
  'now', 'filename', 'ext', 'md5', 'archive_thumb_url', 'archive_file_url', 'cleanText',
] as const;

const numberFields = [
  'resto', 'time', 'fsize', 'w', 'h', 'tn_w', 'tn_h', 'spoiler', 'filedeleted', 'sticky', 'closed', 'archived',
  'replies', 'images', 'last_modified',
] as const;

const isThreadNo = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v) && v > 0;

/** Whether every field normalizeCatalogPost looks at is of its kind already. */
function wellFormed(entry: Record<string, unknown>): boolean {
  for (const key of textFields) {
    const v = entry[key];
    if (v !== undefined && typeof v !== 'string') return false;
  }
  for (const key of numberFields) {
    const v = entry[key];
    if (v !== undefined && !(typeof v === 'number' && Number.isFinite(v))) return false;
  }
  const tim = entry.tim;
  if (tim === undefined) return true;
  return (typeof tim === 'number' && Number.isFinite(tim)) || (typeof tim === 'string' && /^\d+$/.test(tim));
}

/**
 * A thread answer's posts as the views can trust them: entries that are not
 * objects (a null among them) or have no post number are skipped, a post
 * number seen before is skipped (the first wins), and a post with a field of
 * the wrong kind loses that field. Well-formed posts are kept as they came.
 */
export function threadPosts(entries: readonly unknown[]): Post[] {
  const out: Post[] = [];
  const seen = new Set<number>();
  for (const entry of entries) {
    if (!entry || typeof entry !== 'object' || Array.isArray(entry)) continue;
    const record = entry as Record<string, unknown>;
    const no = record.no;
    if (!isThreadNo(no) || seen.has(no)) continue;
    seen.add(no);
    out.push(wellFormed(record) ? (record as unknown as Post) : normalizeCatalogPost(record));
  }
  return out;
}

/** The post with text fields that are not text, and counts or flags that are not finite numbers, left out. */
export function normalizeCatalogPost(entry: Record<string, unknown>): Post {
  const post: Record<string, unknown> = { ...entry };
  for (const key of textFields) if (key in post && typeof post[key] !== 'string') delete post[key];
  for (const key of numberFields) {
    if (key in post && !(typeof post[key] === 'number' && Number.isFinite(post[key]))) delete post[key];
  }
  const tim = post.tim;
  const timOk = (typeof tim === 'number' && Number.isFinite(tim)) || (typeof tim === 'string' && /^\d+$/.test(tim));
  if ('tim' in post && !timOk) delete post.tim;
  return post as Post;
}

/**
 * The opening posts of every catalog page, in page order. Pages without a
 * thread list add nothing; entries that are not objects or have no thread
 * number are dropped; a thread number seen before is dropped (the first wins).
 */
export function catalogPosts(pages: readonly unknown[]): Post[] {
  const out: Post[] = [];
  const seen = new Set<number>();
  for (const page of pages) {
    const threads = page && typeof page === 'object' ? (page as { threads?: unknown }).threads : undefined;
    if (!Array.isArray(threads)) continue;
    for (const entry of threads) {
      if (!entry || typeof entry !== 'object' || Array.isArray(entry)) continue;
      const no = (entry as { no?: unknown }).no;
      if (!isThreadNo(no) || seen.has(no)) continue;
      seen.add(no);
      out.push(normalizeCatalogPost(entry as Record<string, unknown>));
    }
  }
  return out;
}
