// Comment markup (4chan's HTML forms) into a flat list of segments, which the
// renderer draws with its own elements. One forward scan: a fixed set of tag
// forms is understood, every other tag is dropped with its text kept, and
// nothing from the markup is ever handed to the page as markup.
import { decodeEntities } from '../../data/textUtils';
import { classifyRichLink, type RichLinkType } from './classifyRichLink';

export type { RichLinkType } from './classifyRichLink';
export { classifyRichLink } from './classifyRichLink';

export type TextStyle = 'greentext' | 'bold' | 'italic';

export type CommentSegment =
  | { type: 'text'; content: string; style?: TextStyle }
  | { type: 'newline' }
  | { type: 'quotelink'; postId: number; isDead?: true }
  | { type: 'crosslink'; board: string; threadId?: string; postId?: string }
  | { type: 'link'; url: string; display: string }
  | { type: 'richlink'; richLink: { url: string; type: Exclude<RichLinkType, { kind: 'other' }> } }
  | { type: 'spoiler'; content: string }
  | { type: 'code'; content: string };

// Tag forms, tested against the whole tag from "<" to ">". Names, attribute
// names and values are compared without regard to case; attributes must
// stand in exactly this order, with double-quoted values.
const BR = /^<br\s*\/?>$/i;
const WBR = /^<wbr\s*\/?>$/i;
const QUOTE_LINK = /^<a\s+href="#p(\d+)"\s+class="quotelink">$/i;
const CLASSED_ANCHOR = /^<a\s+href="([^"]*)"\s+class="quotelink">$/i;
const OUTSIDE_ANCHOR = /^<a\s+href="(https?:\/\/[^"]*)"(?:\s[^>]*)?>$/i;
const GREENTEXT = /^<span\s+class="quote">$/i;
const DEAD_LINK = /^<span\s+class="deadlink">$/i;
const SPOILER = /^<s>$/i;
const PRETTYPRINT = /^<pre\s+class="prettyprint">$/i;
const SJIS = /^<span\s+class="sjis">$/i;
const BOLD = /^<(b|strong)>$/i;
const ITALIC = /^<(i|em)>$/i;

const BR_ANYWHERE = /<br\s*\/?>/gi;
const WBR_ANYWHERE = /<wbr\s*\/?>/gi;
const ANY_TAG = /<[^>]*>/g;
const DEAD_QUOTE = />>(\d+)/;
const LINE_BREAK = /\r?\n/;

/** A post number as the reply maps read it: digits that make a safe integer, else none. */
function postNumber(digits: string): number | null {
  const n = Number(digits);
  return Number.isSafeInteger(n) ? n : null;
}

/**
 * The board reference an anchor's href ends in: "/<board>", then optionally
 * "/thread/<digits>", then optionally "#p<digits>", and nothing after. The
 * board is the segment directly before "/thread/", never the number after it.
 */
export function parseBoardReference(href: string): { board: string; threadId?: string; postId?: string } | null {
  const m = /\/([A-Za-z0-9]+)(?:\/thread\/(\d+))?(?:#p(\d+))?$/.exec(href);
  if (!m) return null;
  // A thread path that the match did not take ("/thread/123", "/g/thread/123/slug"): what it
  // found is a number or a slug after "/thread/", not a board.
  if (m[2] === undefined && /\/thread\/\d/.test(href)) return null;
  const ref: { board: string; threadId?: string; postId?: string } = { board: m[1] };
  if (m[2] !== undefined) ref.threadId = m[2];
  if (m[3] !== undefined) ref.postId = m[3];
  return ref;
}

/**
 * Where a closing tag next occurs, remembered per tag: the scan only moves
 * forward, so an answer stays good until the cursor passes it, and a tag that
 * does not occur after some point never occurs after a later one. This keeps
 * a comment of many unclosed tags linear instead of quadratic.
 */
class ClosingTagIndex {
  private readonly found = new Map<string, { from: number; at: number }>();
  constructor(private readonly html: string) {}

  next(tag: string, from: number): number {
    const hit = this.found.get(tag);
    if (hit && from >= hit.from && (hit.at === -1 || hit.at >= from)) return hit.at;
    const at = this.html.indexOf(tag, from);
    this.found.set(tag, { from, at });
    return at;
  }
}

function emitText(out: CommentSegment[], raw: string, style?: TextStyle): void {
  const decoded = decodeEntities(raw);
  if (!decoded) return;
  const parts = decoded.split(LINE_BREAK);
  parts.forEach((part, i) => {
    if (i > 0) out.push({ type: 'newline' });
    if (part) out.push(style ? { type: 'text', content: part, style } : { type: 'text', content: part });
  });
}

function outsideLink(out: CommentSegment[], href: string, content: string | null): void {
  const url = decodeEntities(href);
  const type = classifyRichLink(url);
  if (type.kind !== 'other') {
    out.push({ type: 'richlink', richLink: { url, type } });
    return;
  }
  const display = content === null ? url : decodeEntities(content.replace(WBR_ANYWHERE, ''));
  out.push({ type: 'link', url, display });
}

/** The comment's segments in reading order; never fails. */
export function parseComment(html: string | null | undefined): CommentSegment[] {
  const out: CommentSegment[] = [];
  if (!html || typeof html !== 'string') return out;
  const closing = new ClosingTagIndex(html);
  let cursor = 0;

  // The content of an element up to its closing tag, moving the cursor behind it; null when it never closes.
  const element = (closeTag: string): string | null => {
    const end = closing.next(closeTag, cursor);
    if (end < 0) return null;
    const content = html.slice(cursor, end);
    cursor = end + closeTag.length;
    return content;
  };

  while (cursor < html.length) {
    const lt = html.indexOf('<', cursor);
    if (lt < 0) {
      emitText(out, html.slice(cursor));
      break;
    }
    if (lt > cursor) emitText(out, html.slice(cursor, lt));
    const gt = html.indexOf('>', lt + 1);
    if (gt < 0) {
      emitText(out, html.slice(lt));
      break;
    }
    const tag = html.slice(lt, gt + 1);
    cursor = gt + 1;
    applyTag(tag);
  }
  return out;

  function applyTag(tag: string): void {
    if (BR.test(tag)) {
      out.push({ type: 'newline' });
      return;
    }
    if (WBR.test(tag)) return;
    if (tag.length > 2 && (tag[1] === 'a' || tag[1] === 'A')) {
      if (anchor(tag)) return;
    } else if (GREENTEXT.test(tag)) {
      const content = element('</span>');
      if (content !== null) emitText(out, content, 'greentext');
      return;
    } else if (DEAD_LINK.test(tag)) {
      const content = element('</span>');
      if (content !== null) deadLink(content);
      return;
    } else if (SPOILER.test(tag)) {
      const content = element('</s>');
      if (content !== null) out.push({ type: 'spoiler', content: decodeEntities(content) });
      return;
    } else if (PRETTYPRINT.test(tag)) {
      const content = element('</pre>');
      if (content !== null) out.push({ type: 'code', content: decodeEntities(content.replace(BR_ANYWHERE, '\n').replace(ANY_TAG, '')) });
      return;
    } else if (SJIS.test(tag)) {
      const content = element('</span>');
      if (content !== null) out.push({ type: 'code', content: decodeEntities(content.replace(BR_ANYWHERE, '\n')) });
      return;
    } else {
      const bold = BOLD.exec(tag);
      if (bold) {
        const content = element(`</${bold[1].toLowerCase() === 'b' ? 'b' : 'strong'}>`);
        if (content !== null) emitText(out, content, 'bold');
        return;
      }
      const italic = ITALIC.exec(tag);
      if (italic) {
        const content = element(`</${italic[1].toLowerCase() === 'i' ? 'i' : 'em'}>`);
        if (content !== null) emitText(out, content, 'italic');
        return;
      }
    }
    // Any other tag is dropped; what follows it is read on as text.
  }

  /** Orders of the anchor forms; false when the tag is none of them. */
  function anchor(tag: string): boolean {
    const quote = QUOTE_LINK.exec(tag);
    if (quote) {
      const postId = postNumber(quote[1]);
      if (postId !== null) {
        out.push({ type: 'quotelink', postId });
        element('</a>');
        return true;
      }
      return false;
    }
    const classed = CLASSED_ANCHOR.exec(tag);
    if (classed) {
      const ref = parseBoardReference(classed[1]);
      if (ref) {
        out.push({ type: 'crosslink', ...ref });
        element('</a>');
        return true;
      }
      return false;
    }
    const outside = OUTSIDE_ANCHOR.exec(tag);
    if (outside) {
      outsideLink(out, outside[1], element('</a>'));
      return true;
    }
    return false;
  }

  function deadLink(content: string): void {
    const decoded = decodeEntities(content);
    const m = DEAD_QUOTE.exec(decoded);
    const postId = m ? postNumber(m[1]) : null;
    if (postId !== null) out.push({ type: 'quotelink', postId, isDead: true });
    else emitText(out, content);
  }
}
