// The catalog as the catalog view lists it: searched by subject and comment
// text, sorted by the chosen order, sticky threads first.
import type { CatalogThread, Post } from '../api';
import { decodeEntities, htmlToText } from './textUtils';

export type CatalogSortOption = 'bumpOrder' | 'replyCount' | 'imageCount' | 'newest' | 'oldest';

type Compare = (a: Post, b: Post) => number;

const comparators = new Map<string, Compare>([
  ['replyCount', (a, b) => (b.replies ?? 0) - (a.replies ?? 0)],
  ['imageCount', (a, b) => (b.images ?? 0) - (a.images ?? 0)],
  ['newest', (a, b) => (b.time ?? 0) - (a.time ?? 0)],
  ['oldest', (a, b) => (a.time ?? 0) - (b.time ?? 0)],
]);

export interface OpTexts {
  /** The decoded subject. */
  subject: string;
  /** The comment as plain text. */
  comment: string;
  /** Both lower-cased, for the search. */
  subjectLower: string;
  commentLower: string;
}

// An opening post's texts, cleaned once per post object: the search runs at
// every keystroke and the cards are built again whenever they come back.
const opTexts = new WeakMap<Post, OpTexts>();

export function catalogOpTexts(op: Post): OpTexts {
  let texts = opTexts.get(op);
  if (!texts) {
    const subject = decodeEntities(op.sub);
    const comment = htmlToText(op.com);
    texts = { subject, comment, subjectLower: subject.toLowerCase(), commentLower: comment.toLowerCase() };
    opTexts.set(op, texts);
  }
  return texts;
}

function matches(thread: CatalogThread, needle: string): boolean {
  const { subjectLower, commentLower } = catalogOpTexts(thread.op);
  return subjectLower.includes(needle) || commentLower.includes(needle);
}

/**
 * The numbers of the threads whose subject or comment holds `searchText`
 * (case-insensitive), or null when there is no search: all of them.
 */
export function catalogSearchMatches(threads: readonly CatalogThread[], searchText: string): ReadonlySet<number> | null {
  if (!searchText) return null;
  const needle = searchText.toLowerCase();
  const found = new Set<number>();
  for (const t of threads) if (matches(t, needle)) found.add(t.op.no);
  return found;
}

export function filterCatalog(threads: readonly CatalogThread[], searchText: string, sortOption: string): CatalogThread[] {
  let list = searchText ? threads.filter((t) => matches(t, searchText.toLowerCase())) : [...threads];
  const compare = comparators.get(sortOption);
  if (compare) list = list.sort((a, b) => compare(a.op, b.op));
  const sticky = list.filter((t) => t.op.sticky === 1);
  if (sticky.length === 0) return list;
  return [...sticky, ...list.filter((t) => t.op.sticky !== 1)];
}
