// Who quotes whom in a thread, from the raw comment HTML.
import type { Post } from './imageboardTypes';

export interface ReplyMaps {
  /** Quoted number -> the posts quoting it, ascending. */
  replyMap: Map<number, number[]>;
  /** Post number -> the numbers it quotes, ascending. */
  quoteMap: Map<number, number[]>;
}

/** ">>123", "&gt;&gt;123", with optional white space before the digits. */
const QUOTE = /(?:&gt;&gt;|>>)\s*(\d+)/g;

function add(map: Map<number, Set<number>>, key: number, value: number): void {
  let set = map.get(key);
  if (!set) {
    set = new Set();
    map.set(key, set);
  }
  set.add(value);
}

function sorted(map: Map<number, Set<number>>): Map<number, number[]> {
  const out = new Map<number, number[]>();
  for (const [key, set] of map) out.set(key, Array.from(set).sort((a, b) => a - b));
  return out;
}

export function emptyReplyMaps(): ReplyMaps {
  return { replyMap: new Map(), quoteMap: new Map() };
}

export function buildReplyMaps(posts: readonly Post[]): ReplyMaps {
  const replies = new Map<number, Set<number>>();
  const quotes = new Map<number, Set<number>>();
  for (const post of posts) {
    const com = post.com;
    if (!com) continue;
    for (const match of com.matchAll(QUOTE)) {
      const quoted = Number(match[1]);
      if (!Number.isSafeInteger(quoted)) continue;
      add(replies, quoted, post.no);
      add(quotes, post.no, quoted);
    }
  }
  return { replyMap: sorted(replies), quoteMap: sorted(quotes) };
}
