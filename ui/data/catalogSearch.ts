// The catalog as the catalog view lists it: searched by subject and comment
// text, sorted by the chosen order, sticky threads first.
import type { CatalogThread, Post } from './imageboardTypes';
import { decodeEntities, htmlToText } from './textUtils';

export type CatalogSortOption = 'bumpOrder' | 'replyCount' | 'imageCount' | 'newest' | 'oldest';

type Compare = (a: Post, b: Post) => number;

const comparators = new Map<string, Compare>([
  ['replyCount', (a, b) => (b.replies ?? 0) - (a.replies ?? 0)],
  ['imageCount', (a, b) => (b.images ?? 0) - (a.images ?? 0)],
  ['newest', (a, b) => (b.time ?? 0) - (a.time ?? 0)],
  ['oldest', (a, b) => (a.time ?? 0) - (b.time ?? 0)],
]);

function matches(thread: CatalogThread, needle: string): boolean {
  const { sub, com } = thread.op;
  return decodeEntities(sub).toLowerCase().includes(needle) || htmlToText(com).toLowerCase().includes(needle);
}

export function filterCatalog(threads: readonly CatalogThread[], searchText: string, sortOption: string): CatalogThread[] {
  let list = searchText ? threads.filter((t) => matches(t, searchText.toLowerCase())) : [...threads];
  const compare = comparators.get(sortOption);
  if (compare) list = list.sort((a, b) => compare(a.op, b.op));
  const sticky = list.filter((t) => t.op.sticky === 1);
  if (sticky.length === 0) return list;
  return [...sticky, ...list.filter((t) => t.op.sticky !== 1)];
}
