// Comment markup (4chan's HTML forms) into a flat list of segments, which the
// renderer draws with its own elements. One forward scan: the known tag forms
// act wherever they stand, also inside greentext, bold or italic, whose styles
// the text inside them carries; every other tag is dropped with its text kept,
// and nothing from the markup is ever handed to the page as markup.
import { ClosingTags, afterLineEnd, exifNoteEnd, hasClass, readAttributes, stripTags, tableRows, tagHead, decodeEntities } from '../../data/thread';
import { siteHost } from '../../core/net/siteHosts';
import { classifyRichLink, type RichLinkType } from './classifyRichLink';

export type { RichLinkType } from './classifyRichLink';
export { classifyRichLink } from './classifyRichLink';

export type TextStyle = 'greentext' | 'bold' | 'italic';

export type CommentSegment =
  /**
   * `style` is the innermost style around the text; `outer` the further styles
   * of elements around that one (in the order greentext, bold, italic), only
   * when there are any; `tone` "alert" marks a red bold note (a ban message).
   */
  | { type: 'text'; content: string; style?: TextStyle; outer?: TextStyle[]; tone?: 'alert' }
  | { type: 'newline' }
  | { type: 'quotelink'; postId: number; isDead?: true }
  /** `display`: the anchor's own text, for a link to a board's catalog (a catalog search). */
  | { type: 'crosslink'; board: string; threadId?: string; postId?: string; display?: string }
  | { type: 'link'; url: string; display: string }
  | { type: 'richlink'; richLink: { url: string; type: Exclude<RichLinkType, { kind: 'other' }> } }
  | { type: 'spoiler'; content: string }
  | { type: 'code'; content: string; art?: true }
  /** A table's rows, each the texts of its cells; `exif` for the EXIF table of a post's file. */
  | { type: 'table'; rows: string[][]; exif?: true };

const DEAD_QUOTE = />>(\d+)/;
const QUOTE_HREF = /^#p(\d+)$/i;
const HTTP_HREF = /^https?:\/\//i;
const RED = /(^|;)\s*color\s*:\s*red\s*(;|$)/i;
const LINE_BREAK = /\r?\n/;

/** A post number as the reply maps read it: digits that make a safe integer, else none. */
function postNumber(digits: string): number | null {
  const n = Number(digits);
  return Number.isSafeInteger(n) ? n : null;
}

export interface BoardReference {
  board: string;
  threadId?: string;
  postId?: string;
  /** The reference is the board's catalog (perhaps a search in it). */
  catalog?: true;
}

// The hosts a board reference may name: the configured boards host and the two
// names of 4chan's boards host that its comments carry whatever the build points at.
const BOARD_HOSTS = new Set(['boards.4chan.org', 'boards.4channel.org', siteHost('fourchanBoards').authority]);
const HOST_PART = /^(?:https?:)?\/\/([^/?#]*)/i;
const THREAD_REF = /\/([a-z0-9]+)\/thread\/(\d+)(?:#p(\d+))?$/i;
const CATALOG_REF = /\/([a-z0-9]+)\/catalog(?:#.*)?$/i;
const BOARD_REF = /\/([a-z0-9]+)\/?(?:#p(\d+))?$/i;

/**
 * The board reference an anchor's href ends in: "/<board>" (a slash after it
 * allowed), then optionally "/thread/<digits>" and "#p<digits>", or
 * "/<board>/catalog" with an optional search. The board is the segment
 * directly before "/thread/", never the number after it, and in lower case,
 * as is the rest of the reference. An address with a host is a reference only
 * on a host of the boards.
 */
export function parseBoardReference(href: string): BoardReference | null {
  const host = HOST_PART.exec(href);
  if (host && !BOARD_HOSTS.has(host[1].toLowerCase())) return null;
  const path = host ? href.slice(host[0].length) : href;
  const thread = THREAD_REF.exec(path);
  if (thread) {
    const ref: BoardReference = { board: thread[1].toLowerCase(), threadId: thread[2] };
    if (thread[3] !== undefined) ref.postId = thread[3];
    return ref;
  }
  // A thread path that the match did not take ("/thread/123", "/g/thread/123/slug"): what is left
  // after it is a number or a slug, not a board.
  if (/\/thread\//i.test(path)) return null;
  const catalog = CATALOG_REF.exec(path);
  if (catalog) return { board: catalog[1].toLowerCase(), catalog: true };
  const board = BOARD_REF.exec(path);
  if (!board) return null;
  const ref: BoardReference = { board: board[1].toLowerCase() };
  if (board[2] !== undefined) ref.postId = board[2];
  return ref;
}

const STYLE_BITS: Record<TextStyle, number> = { greentext: 1, bold: 2, italic: 4 };
const STYLE_ORDER: readonly TextStyle[] = ['greentext', 'bold', 'italic'];

/** An element open around the cursor; the text inside it carries its styles. */
interface Frame {
  name: string;
  style?: TextStyle;
  /** Every style around the text, as bits of `STYLE_BITS`. */
  styles: number;
  alert: boolean;
}

const ROOT: Frame = { name: '', styles: 0, alert: false };

function textSegment(content: string, frame: Frame): CommentSegment {
  const segment: Extract<CommentSegment, { type: 'text' }> = { type: 'text', content };
  if (frame.style) {
    segment.style = frame.style;
    const own = STYLE_BITS[frame.style];
    if (frame.styles !== own) segment.outer = STYLE_ORDER.filter((s) => s !== frame.style && frame.styles & STYLE_BITS[s]);
  }
  if (frame.alert) segment.tone = 'alert';
  return segment;
}

/**
 * What one call may still add: characters of text and segments. A comment
 * past either is read only up to there (its first part), and `cut` says so.
 */
interface Budget {
  chars: number;
  segments: number;
  cut: boolean;
}

const UNBOUNDED: Budget = { chars: Infinity, segments: Infinity, cut: false };

/** The most raw markup a text of n characters is decoded from (an entity is at most this long). */
const rawFor = (n: number) => n * 12 + 64;

function emitText(out: CommentSegment[], raw: string, frame: Frame, budget: Budget): void {
  if (raw.length > rawFor(budget.chars)) raw = raw.slice(0, rawFor(budget.chars));
  let decoded = decodeEntities(raw);
  if (!decoded) return;
  if (decoded.length > budget.chars) {
    decoded = decoded.slice(0, budget.chars);
    budget.cut = true;
  }
  budget.chars -= decoded.length;
  if (!decoded.includes('\n')) {
    out.push(textSegment(decoded, frame));
    return;
  }
  const parts = decoded.split(LINE_BREAK);
  for (let i = 0; i < parts.length && out.length < budget.segments; i++) {
    if (i > 0) out.push({ type: 'newline' });
    if (parts[i]) out.push(textSegment(parts[i], frame));
  }
  if (out.length >= budget.segments) budget.cut = true;
}

/** Markup as the plain text of a spoiler or a code block: line breaks kept, every tag removed, entities decoded. */
const plainText = (html: string): string => decodeEntities(stripTags(html));

function outsideLink(out: CommentSegment[], url: string, content: string | null): void {
  const type = classifyRichLink(url);
  if (type.kind !== 'other') {
    out.push({ type: 'richlink', richLink: { url, type } });
    return;
  }
  const shown = content === null ? '' : decodeEntities(stripTags(content, ' ')).trim();
  out.push({ type: 'link', url, display: shown || url });
}

/** The comment's segments in reading order; never fails. */
export function parseComment(comment: string | null | undefined): CommentSegment[] {
  return parseWithin(comment, { ...UNBOUNDED });
}

/** Past either, a comment is first shown in part: characters of text, and segments. */
export const LONG_COMMENT_CHARS = 20_000;
export const LONG_COMMENT_SEGMENTS = 2_000;

/**
 * The first part of a comment, for a comment too long to draw whole at once
 * (at most LONG_COMMENT_CHARS characters of text and LONG_COMMENT_SEGMENTS
 * segments), and whether anything was left out. The cost is that of the part.
 */
export function parseCommentStart(comment: string | null | undefined): { segments: CommentSegment[]; cut: boolean } {
  const budget: Budget = { chars: LONG_COMMENT_CHARS, segments: LONG_COMMENT_SEGMENTS, cut: false };
  const segments = parseWithin(comment, budget);
  return { segments, cut: budget.cut };
}

function parseWithin(comment: string | null | undefined, budget: Budget): CommentSegment[] {
  const out: CommentSegment[] = [];
  if (!comment || typeof comment !== 'string') return out;
  const html = comment;
  const closing = new ClosingTags(html);
  const stack: Frame[] = [ROOT];
  const openCount = new Map<string, number>();
  let cursor = 0;

  // The content of an element up to its closing tag, moving the cursor behind it; null when it never closes.
  const element = (name: string): string | null => {
    const close = closing.next(name, cursor);
    if (close.at < 0) return null;
    const content = html.slice(cursor, close.at);
    cursor = close.end;
    return content;
  };
  const top = () => stack[stack.length - 1];

  while (cursor < html.length) {
    if (budget.chars <= 0 || out.length >= budget.segments) {
      budget.cut = true;
      break;
    }
    const lt = html.indexOf('<', cursor);
    if (lt < 0) {
      emitText(out, html.slice(cursor), top(), budget);
      break;
    }
    if (lt > cursor) emitText(out, html.slice(cursor, lt), top(), budget);
    const gt = html.indexOf('>', lt + 1);
    if (gt < 0) {
      emitText(out, html.slice(lt), top(), budget);
      break;
    }
    const tag = html.slice(lt, gt + 1);
    cursor = gt + 1;
    applyTag(tag);
  }
  if (out.length > budget.segments) {
    out.length = budget.segments;
    budget.cut = true;
  }
  return out;

  /** Plain text of an element's content, within what the budget has left. */
  function boundedText(content: string): string {
    const raw = content.length > rawFor(budget.chars) ? content.slice(0, rawFor(budget.chars)) : content;
    let text = plainText(raw);
    if (text.length > budget.chars) {
      text = text.slice(0, Math.max(0, budget.chars));
      budget.cut = true;
    }
    budget.chars -= text.length;
    return text;
  }

  /**
   * Opens an element whose text is read on with a style; one that never
   * closes is dropped, and what follows it is read as it stands.
   */
  function open(name: string, style: TextStyle | undefined, alert = false): void {
    if (closing.next(name, cursor).at < 0) return;
    const parent = top();
    stack.push({
      name,
      style: style ?? parent.style,
      styles: parent.styles | (style ? STYLE_BITS[style] : 0),
      alert: alert || parent.alert,
    });
    openCount.set(name, (openCount.get(name) ?? 0) + 1);
  }

  /** Closes the innermost open element of that name and every element opened inside it; a stray closing tag is dropped. */
  function close(name: string): void {
    if (!openCount.get(name)) return;
    while (stack.length > 1) {
      const frame = stack.pop()!;
      openCount.set(frame.name, openCount.get(frame.name)! - 1);
      if (frame.name === name) return;
    }
  }

  function applyTag(tag: string): void {
    const { name, closing: isClose } = tagHead(tag);
    if (isClose) {
      close(name);
      return;
    }
    switch (name) {
      case 'br':
        out.push({ type: 'newline' });
        cursor = afterLineEnd(html, cursor);
        return;
      case 'a':
        anchor(readAttributes(tag));
        return;
      case 'span':
        span(readAttributes(tag));
        return;
      case 's': {
        const content = element('s');
        if (content !== null) out.push({ type: 'spoiler', content: boundedText(content) });
        return;
      }
      case 'pre': {
        if (!hasClass(readAttributes(tag), 'prettyprint')) return;
        const content = element('pre');
        if (content !== null) out.push({ type: 'code', content: boundedText(content) });
        return;
      }
      case 'b':
      case 'strong':
        open(name, 'bold', tag.length > name.length + 2 && RED.test(readAttributes(tag).get('style') ?? ''));
        return;
      case 'i':
      case 'em':
        open(name, 'italic');
        return;
      case 'table': {
        const exif = hasClass(readAttributes(tag), 'exif');
        const content = element('table');
        if (content === null) return;
        const rows = tableRows(content).map((cells) => cells.map((cell) => decodeEntities(cell).replace(/\s+/g, ' ')));
        if (rows.length) out.push(exif ? { type: 'table', rows, exif: true } : { type: 'table', rows });
        return;
      }
      default:
      // Any other tag (wbr among them) is dropped; what follows it is read on as text.
    }
  }

  function span(attrs: Map<string, string>): void {
    if (hasClass(attrs, 'quote')) {
      open('span', 'greentext');
      return;
    }
    if (hasClass(attrs, 'deadlink')) {
      const content = element('span');
      if (content !== null) deadLink(content);
      return;
    }
    if (hasClass(attrs, 'sjis')) {
      const content = element('span');
      if (content !== null) out.push({ type: 'code', content: boundedText(content), art: true });
      return;
    }
    if (hasClass(attrs, 'abbr')) {
      const end = exifNoteEnd(html, cursor, closing);
      if (end >= 0) {
        cursor = end;
        return;
      }
    }
    // A span of another class still ends at its own closing tag, not at that of a greentext around it.
    open('span', undefined);
  }

  function anchor(attrs: Map<string, string>): void {
    const href = decodeEntities(attrs.get('href') ?? '').trim();
    if (!href) return;
    if (hasClass(attrs, 'quotelink')) {
      const quote = QUOTE_HREF.exec(href);
      if (quote) {
        const postId = postNumber(quote[1]);
        if (postId === null) return;
        out.push({ type: 'quotelink', postId });
        element('a');
        return;
      }
      const ref = parseBoardReference(href);
      if (ref) {
        const { catalog, ...target } = ref;
        const content = element('a');
        const shown = catalog && content !== null ? decodeEntities(stripTags(content, ' ')).trim() : '';
        out.push(shown ? { type: 'crosslink', ...target, display: shown } : { type: 'crosslink', ...target });
        return;
      }
    }
    if (HTTP_HREF.test(href)) outsideLink(out, href, element('a'));
  }

  function deadLink(content: string): void {
    const m = DEAD_QUOTE.exec(plainText(content));
    const postId = m ? postNumber(m[1]) : null;
    if (postId !== null) out.push({ type: 'quotelink', postId, isDead: true });
    else emitText(out, stripTags(content), top(), budget);
  }
}
