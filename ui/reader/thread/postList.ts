// Which posts the thread page lists: the visibility pass (hidden posts,
// blocked posters, filter rules, hide-read, search), the quick filters, the
// order, and which listed posts collapse to a one-line row.
import { evaluateFilters, type FilterRule } from '../../data/filters';
import type { Post } from '../../data/api';
import { decodeEntities, htmlToText } from '../../data/thread';
import { postsPerPosterId } from './threadModel';

export type QuickFilter = 'all' | 'opOnly' | 'mediaOnly' | 'unanswered';

export const QUICK_FILTERS: readonly { value: QuickFilter; label: string; tooltip: string }[] = [
  { value: 'all', label: 'All', tooltip: 'Show all visible posts' },
  { value: 'opOnly', label: 'OP', tooltip: 'Show only OP posts' },
  { value: 'mediaOnly', label: 'Media', tooltip: 'Show only posts with files' },
  { value: 'unanswered', label: 'Unanswered', tooltip: 'Show posts with no replies' },
];

export interface VisibilityInput {
  posts: readonly Post[];
  filters: readonly FilterRule[];
  /** Hidden post numbers of the route's board. */
  hiddenNos: ReadonlySet<number>;
  blockedIds: ReadonlySet<string>;
  hideRead: boolean;
  marker: number | null;
  searchText: string;
  /** Lower-cased search text per post, from `searchTextIndex`. */
  searchIndex: ReadonlyMap<Post, string>;
  /** The user asked to see the opening post although it is hidden, blocked or filtered out. */
  opShown?: boolean;
}

/** Why the opening post is not shown: the user hid it, blocked its poster, or a hide rule matched it. */
export type OpRemoval = 'hidden' | 'blocked' | 'filtered';

export interface Visibility {
  visiblePosts: Post[];
  highlightedPostNos: Set<number>;
  highlightReasonMap: Map<number, readonly FilterRule[]>;
  hiddenReadCount: number;
  /** The posts the thread shows: all but the hidden, blocked and filtered-out ones (hide-read and search only narrow the view). */
  shownPosts: Post[];
  /** Why the opening post is left out, or null while it is shown. */
  removedOp: OpRemoval | null;
  /** Hidden replies listed as a one-line placeholder in their place (in `visiblePosts`, not in `shownPosts`). */
  placeholderNos: Set<number>;
}

/** The hidden post numbers of one board, for set look-ups. */
export function hiddenNosOf(hidden: readonly { boardId: string; postNo: number }[], boardId: string): Set<number> {
  const set = new Set<number>();
  for (const h of hidden) if (h.boardId === boardId) set.add(h.postNo);
  return set;
}

// Each post's search text, kept while the post is: a list rebuilt by a refresh
// reads the posts it still holds from here, and the idle warm-up (below) fills
// it ahead of the first keystroke.
const searchTexts = new WeakMap<Post, string>();

function searchTextOf(p: Post): string {
  let text = searchTexts.get(p);
  if (text === undefined) {
    text = `${htmlToText(p.com ?? '').toLowerCase()}\n${decodeEntities(p.sub).toLowerCase()}\n${p.no}`;
    searchTexts.set(p, text);
  }
  return text;
}

/** What the in-thread search looks at, lower-cased: comment text, subject, number. Built once per posts list. */
export function searchTextIndex(posts: readonly Post[]): Map<Post, string> {
  const index = new Map<Post, string>();
  for (const p of posts) index.set(p, searchTextOf(p));
  return index;
}

/**
 * Makes the search texts of `posts` from `from` on until `hasTime` says
 * stop; returns where it stopped (`posts.length` once all are made).
 */
export function prepareSearchTexts(posts: readonly Post[], from: number, hasTime: () => boolean): number {
  let i = from;
  while (i < posts.length) {
    searchTextOf(posts[i++]);
    if (!hasTime()) break;
  }
  return i;
}

const isReply = (p: Post) => !!p.resto;

export function computeVisibility(input: VisibilityInput): Visibility {
  const { posts, hideRead, marker, searchIndex } = input;
  const needle = input.searchText.toLowerCase();
  const visiblePosts: Post[] = [];
  const shownPosts: Post[] = [];
  const highlightedPostNos = new Set<number>();
  const highlightReasonMap = new Map<number, readonly FilterRule[]>();
  let hiddenReadCount = 0;
  let removedOp: OpRemoval | null = null;
  const placeholderNos = new Set<number>();
  for (const post of posts) {
    const removal = removalOf(post, input, highlightedPostNos, highlightReasonMap);
    if (removal === 'hidden' && isReply(post)) {
      // A hidden reply keeps a line in its place (quotes to it still land there); the search finds none of its text.
      if (hideRead && marker !== null && post.no <= marker) continue;
      if (needle) continue;
      placeholderNos.add(post.no);
      visiblePosts.push(post);
      continue;
    }
    if (removal) {
      if (isReply(post)) continue;
      if (!input.opShown) {
        removedOp = removal;
        continue;
      }
    }
    shownPosts.push(post);
    if (hideRead && marker !== null && post.no <= marker && isReply(post)) {
      hiddenReadCount++;
      continue;
    }
    if (needle && !searchHaystack(post, searchIndex).includes(needle)) continue;
    visiblePosts.push(post);
  }
  return { visiblePosts, highlightedPostNos, highlightReasonMap, hiddenReadCount, shownPosts, removedOp, placeholderNos };
}

/** The tests that take a post out of the thread, in their order; a highlight is recorded on the way. */
function removalOf(
  post: Post,
  { hiddenNos, blockedIds, filters }: VisibilityInput,
  highlightedPostNos: Set<number>,
  highlightReasonMap: Map<number, readonly FilterRule[]>,
): OpRemoval | null {
  const hidden = hiddenNos.has(post.no);
  // A hidden post whose poster is blocked or that a hide rule takes out leaves no placeholder either.
  if (hidden && !isReply(post)) return 'hidden';
  if (post.id && blockedIds.has(post.id)) return 'blocked';
  if (filters.length === 0) return hidden ? 'hidden' : null;
  const evaluation = evaluateFilters(post, filters);
  if (evaluation.highlight) {
    highlightedPostNos.add(post.no);
    highlightReasonMap.set(post.no, evaluation.highlightMatches);
  }
  if (evaluation.hide) return 'filtered';
  return hidden ? 'hidden' : null;
}

/** What the header counts of the thread as shown: its posts, their files, the posts left out, posts per poster ID. */
export interface ShownCounts {
  posts: number;
  files: number;
  removed: number;
  perPosterId: Map<string, number>;
}

/** `hasFile` tells the posts whose file the thread's media list holds. */
export function shownCounts(all: readonly Post[], shown: readonly Post[], hasFile: (post: Post) => boolean): ShownCounts {
  let files = 0;
  for (const p of shown) if (hasFile(p)) files++;
  return { posts: shown.length, files, removed: all.length - shown.length, perPosterId: postsPerPosterId(shown) };
}

const OP_REMOVAL_TEXT: Record<OpRemoval, string> = {
  hidden: 'The opening post is hidden: you hid it.',
  blocked: 'The opening post is hidden: its poster is blocked.',
  filtered: 'The opening post is hidden by a filter rule.',
};

export function opRemovalNotice(removal: OpRemoval): string {
  return OP_REMOVAL_TEXT[removal];
}

function searchHaystack(post: Post, index: ReadonlyMap<Post, string>): string {
  return index.get(post) ?? searchTextOf(post);
}

export const hasTim = (p: Post) => p.tim !== undefined && p.tim !== null && Number(p.tim) !== 0;
const unanswered = (p: Post, replyMap: ReadonlyMap<number, readonly number[]>) => !(replyMap.get(p.no)?.length);

export function matchesQuickFilter(p: Post, filter: QuickFilter, replyMap: ReadonlyMap<number, readonly number[]>): boolean {
  switch (filter) {
    case 'all':
      return true;
    case 'opOnly':
      return !isReply(p);
    case 'mediaOnly':
      return hasTim(p) && Number(p.filedeleted) !== 1;
    case 'unanswered':
      return unanswered(p, replyMap);
  }
}

export type QuickFilterCounts = Record<QuickFilter, number>;

export function quickFilterCounts(visible: readonly Post[], replyMap: ReadonlyMap<number, readonly number[]>): QuickFilterCounts {
  const counts: QuickFilterCounts = { all: visible.length, opOnly: 0, mediaOnly: 0, unanswered: 0 };
  for (const p of visible) {
    if (!isReply(p)) counts.opOnly++;
    if (matchesQuickFilter(p, 'mediaOnly', replyMap)) counts.mediaOnly++;
    if (unanswered(p, replyMap)) counts.unanswered++;
  }
  return counts;
}

export function displayedPostsOf(
  visible: readonly Post[],
  filter: QuickFilter,
  reversed: boolean,
  replyMap: ReadonlyMap<number, readonly number[]>,
): Post[] {
  const kept = filter === 'all' ? visible.slice() : visible.filter((p) => matchesQuickFilter(p, filter, replyMap));
  return reversed ? kept.reverse() : kept;
}

export interface CollapseContext {
  autoCollapse: boolean;
  expanded: ReadonlySet<number>;
  highlightedPostNos: ReadonlySet<number>;
  flashingPostNo: number | null;
  firstUnreadNo: number | null;
  replyMap: ReadonlyMap<number, readonly number[]>;
  quoteMap: ReadonlyMap<number, readonly number[]>;
  opNo: number | null;
}

export const COLLAPSE_MAX_CHARS = 70;
export const COLLAPSE_MAX_WORDS = 16;

/** Whether a listed post stands as a one-line "low-signal" row; the cheap tests run first. */
export function shouldCollapse(post: Post, ctx: CollapseContext): boolean {
  if (!ctx.autoCollapse || !isReply(post)) return false;
  if (ctx.expanded.has(post.no) || ctx.highlightedPostNos.has(post.no)) return false;
  if (ctx.flashingPostNo === post.no) return false;
  if (ctx.firstUnreadNo !== null && post.no >= ctx.firstUnreadNo) return false;
  if (ctx.replyMap.get(post.no)?.length) return false;
  if (ctx.opNo !== null && ctx.quoteMap.get(post.no)?.includes(ctx.opNo)) return false;
  if (hasTim(post)) return false;
  if (post.id || post.trip || post.country || post.board_flag) return false;
  if (post.sub) return false;
  const text = htmlToText(post.com ?? '');
  return text.length < COLLAPSE_MAX_CHARS && text.split(/\s+/).length < COLLAPSE_MAX_WORDS;
}

/** The collapsed post numbers of the listed posts (empty while auto-collapse is off). */
export function collapsedSet(displayed: readonly Post[], ctx: CollapseContext): Set<number> {
  const set = new Set<number>();
  if (!ctx.autoCollapse) return set;
  for (const p of displayed) if (shouldCollapse(p, ctx)) set.add(p.no);
  return set;
}

export function emptyListDescription(filter: QuickFilter): string {
  return filter === 'all' ? 'Try adjusting your search or filter rules.' : 'Switch quick filters or disable hidden-read mode.';
}

export function hiddenReadNotice(n: number): string {
  return `${n} read ${n === 1 ? 'post' : 'posts'} hidden`;
}
