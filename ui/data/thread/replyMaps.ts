// Who quotes whom in a thread, from the raw comment HTML. A thread's maps are
// built in one pass or in slices (so the first paint need not wait for them),
// and a refresh that only appends posts extends the maps it had.
import type { Post } from '../api';

export interface ReplyMaps {
  /** Quoted number -> the posts quoting it, ascending. */
  replyMap: Map<number, number[]>;
  /** Post number -> the numbers it quotes, ascending. */
  quoteMap: Map<number, number[]>;
}

export function emptyReplyMaps(): ReplyMaps {
  return { replyMap: new Map(), quoteMap: new Map() };
}

const GT = 62; // ">"
const AMP = 38; // "&"
const ZERO = 48;
const NINE = 57;

/** The characters of the regular expression class `\s`. */
function isSpace(c: number): boolean {
  if (c <= 32) return c === 32 || (c >= 9 && c <= 13);
  if (c < 160) return false;
  return (
    c === 160 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 ||
    c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff
  );
}

/** Where the quote arrows ">>" or "&gt;&gt;" starting at `i` end, or -1. */
function arrowsEnd(com: string, i: number): number {
  const c = com.charCodeAt(i);
  if (c === GT) return com.charCodeAt(i + 1) === GT ? i + 2 : -1;
  if (c === AMP) return com.startsWith('&gt;&gt;', i) ? i + 8 : -1;
  return -1;
}

/**
 * The numbers a comment quotes, in the order written, as the pattern
 * "(?:&gt;&gt;|>>)\s*(\d+)" finds them left to right without overlap; numbers
 * too large to be exact are skipped.
 */
export function quotedNumbers(com: unknown, out: number[] = []): number[] {
  if (typeof com !== 'string' || com.length < 3) return out;
  const n = com.length;
  let i = 0;
  // The next places each kind of arrow pair starts, at or after i (-1: none left).
  let gt = -2;
  let amp = -2;
  while (i < n) {
    if (gt !== -1 && gt < i) gt = com.indexOf('>>', i);
    if (amp !== -1 && amp < i) amp = com.indexOf('&gt;&gt;', i);
    if (gt < 0 && amp < 0) break;
    const at = gt < 0 ? amp : amp < 0 ? gt : Math.min(gt, amp);
    let j = arrowsEnd(com, at);
    while (j < n && isSpace(com.charCodeAt(j))) j++;
    const digits = j;
    let value = 0;
    while (j < n) {
      const c = com.charCodeAt(j);
      if (c < ZERO || c > NINE) break;
      value = value * 10 + (c - ZERO);
      j++;
    }
    if (j === digits) {
      i = at + 1;
      continue;
    }
    if (j - digits < 16 || Number.isSafeInteger(Number(com.slice(digits, j)))) {
      out.push(j - digits < 16 ? value : Number(com.slice(digits, j)));
    }
    i = j;
  }
  return out;
}

function sortUnique(list: number[]): number[] {
  if (list.length < 2) return list;
  list.sort((a, b) => a - b);
  let w = 1;
  for (let r = 1; r < list.length; r++) if (list[r] !== list[w - 1]) list[w++] = list[r];
  list.length = w;
  return list;
}

/** Adds post `no`'s quotes to the maps; `ordered` is false once a post came out of ascending order. */
function addPost(maps: ReplyMaps, no: number, quotes: number[], ordered: boolean, fresh?: Set<number[]>): void {
  if (quotes.length === 0) return;
  const own = sortUnique(quotes.slice());
  const had = maps.quoteMap.get(no);
  maps.quoteMap.set(no, had ? sortUnique(had.concat(own)) : own);
  for (const quoted of own) {
    let replies = maps.replyMap.get(quoted);
    if (!replies) {
      maps.replyMap.set(quoted, [no]);
      fresh?.add(maps.replyMap.get(quoted)!);
      continue;
    }
    if (fresh && !fresh.has(replies)) {
      // A list the earlier maps still hold is copied before it changes.
      replies = replies.slice();
      maps.replyMap.set(quoted, replies);
      fresh.add(replies);
    }
    const last = replies[replies.length - 1];
    if (no === last) continue;
    replies.push(no);
    if (no < last || !ordered) sortUnique(replies);
  }
}

export interface ReplyMapsBuild {
  /** Works through the posts until done or until `performance.now()` passes `deadline`; true once done. */
  step(deadline: number): boolean;
  /** Finishes at once and returns the maps. */
  finish(): ReplyMaps;
}

/** Builds a list's maps, all at once (`finish`) or a slice at a time (`step`). */
export function startReplyMaps(posts: readonly Post[]): ReplyMapsBuild {
  const maps = emptyReplyMaps();
  const quotes: number[] = [];
  let next = 0;
  let lastNo = -Infinity;
  let ordered = true;
  const one = () => {
    const post = posts[next++];
    if (!(post.no > lastNo)) ordered = false;
    lastNo = post.no;
    quotes.length = 0;
    addPost(maps, post.no, quotedNumbers(post.com, quotes), ordered);
  };
  return {
    step(deadline) {
      while (next < posts.length) {
        for (let k = 0; k < 64 && next < posts.length; k++) one();
        if (performance.now() >= deadline) break;
      }
      return next >= posts.length;
    },
    finish() {
      while (next < posts.length) one();
      return maps;
    },
  };
}

export function buildReplyMaps(posts: readonly Post[]): ReplyMaps {
  return startReplyMaps(posts).finish();
}

/**
 * The maps of `next` from those of `previous`, when `next` is `previous` with
 * posts added at its end (the earlier posts keeping their numbers and
 * comments): the earlier maps are left as they are and the lists that do not
 * change are shared; with nothing added, the earlier maps themselves. Null
 * when the lists differ otherwise, and the maps must be built anew.
 */
export function extendReplyMaps(previous: readonly Post[], maps: ReplyMaps, next: readonly Post[]): ReplyMaps | null {
  if (next.length < previous.length) return null;
  for (let i = 0; i < previous.length; i++) {
    const a = previous[i];
    const b = next[i];
    if (a !== b && (a.no !== b.no || a.com !== b.com)) return null;
  }
  if (next.length === previous.length) return maps;
  let lastNo = previous.length > 0 ? previous[previous.length - 1].no : -Infinity;
  for (let i = previous.length; i < next.length; i++) {
    if (!(next[i].no > lastNo)) return null;
    lastNo = next[i].no;
  }
  const out: ReplyMaps = { replyMap: new Map(maps.replyMap), quoteMap: new Map(maps.quoteMap) };
  const fresh = new Set<number[]>();
  const quotes: number[] = [];
  for (let i = previous.length; i < next.length; i++) {
    quotes.length = 0;
    addPost(out, next[i].no, quotedNumbers(next[i].com, quotes), true, fresh);
  }
  return out;
}
