// Reading the boards' comment markup without a document tree: a tag is the
// text from a "<" to the next ">", read for its name and attributes; plain
// text of a comment is made in one forward pass. Everything here is linear
// in the length of the markup and never fails.

export interface TagHead {
  /** The tag name in lower case; empty for "<>", "< b>", "<<b>" and the like. */
  name: string;
  closing: boolean;
}

/** Letters and digits, by character code. */
function isNameChar(c: number): boolean {
  return (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
}

/** White space as HTML reads it between attributes: space, tab, line feed, form feed, carriage return. */
function isSpace(c: number): boolean {
  return c === 32 || (c >= 9 && c <= 13);
}

const SLASH = 47;
const EQUALS = 61;

/** The name of a tag (the text from "<" to ">", both included) and whether it closes an element. */
export function tagHead(tag: string): TagHead {
  const closing = tag.charCodeAt(1) === SLASH;
  const start = closing ? 2 : 1;
  let i = start;
  while (i < tag.length && isNameChar(tag.charCodeAt(i))) i++;
  return { name: tag.slice(start, i).toLowerCase(), closing };
}

/**
 * The attributes of an opening tag, names in lower case: values in double or
 * single quotes or none, attributes in any order; of a repeated name the first
 * counts. An attribute without a value has the empty value.
 */
export function readAttributes(tag: string): Map<string, string> {
  const attrs = new Map<string, string>();
  const end = tag.endsWith('>') ? tag.length - 1 : tag.length;
  const at = (i: number) => tag.charCodeAt(i);
  let i = 1;
  while (i < end && !isSpace(at(i)) && at(i) !== SLASH) i++;
  while (i < end) {
    while (i < end && (isSpace(at(i)) || at(i) === SLASH)) i++;
    const nameStart = i;
    while (i < end && !isSpace(at(i)) && at(i) !== EQUALS && at(i) !== SLASH) i++;
    const name = tag.slice(nameStart, i).toLowerCase();
    while (i < end && isSpace(at(i))) i++;
    let value = '';
    if (at(i) === EQUALS) {
      i++;
      while (i < end && isSpace(at(i))) i++;
      const quote = tag[i];
      if (quote === '"' || quote === "'") {
        const close = tag.indexOf(quote, i + 1);
        const valueEnd = close < 0 || close > end ? end : close;
        value = tag.slice(i + 1, valueEnd);
        i = valueEnd + 1;
      } else {
        const valueStart = i;
        while (i < end && !isSpace(at(i))) i++;
        value = tag.slice(valueStart, i);
      }
    }
    if (name && !attrs.has(name)) attrs.set(name, value);
    if (i === nameStart) i++;
  }
  return attrs;
}

/** Whether an element's class list holds a class, letter case aside. */
export function hasClass(attrs: Map<string, string>, name: string): boolean {
  const list = attrs.get('class');
  return !!list && list.toLowerCase().split(/\s+/).includes(name);
}

/** Where the text goes on after a line break at `at`: past one "\r\n" or "\n" standing right there. */
export function afterLineEnd(text: string, at: number): number {
  if (text.startsWith('\r\n', at)) return at + 2;
  return text[at] === '\n' ? at + 1 : at;
}

/**
 * One forward pass over markup: `text` gets every run of text, `tag` every tag
 * and may answer where the pass goes on. A "<" with no ">" after it begins
 * text that runs to the end.
 */
export function walkMarkup(html: string, text: (piece: string) => void, tag: (tag: string, next: number) => number | void): void {
  let i = 0;
  while (i < html.length) {
    const lt = html.indexOf('<', i);
    if (lt < 0) {
      text(html.slice(i));
      return;
    }
    if (lt > i) text(html.slice(i, lt));
    const gt = html.indexOf('>', lt + 1);
    if (gt < 0) {
      text(html.slice(lt));
      return;
    }
    const next = tag(html.slice(lt, gt + 1), gt + 1);
    i = typeof next === 'number' ? next : gt + 1;
  }
}

/**
 * Markup as text, entities left as they are: a `br` tag (with a line end
 * right after it) becomes one line feed, every other tag goes.
 */
export function stripTags(html: string, lineBreak = '\n'): string {
  const parts: string[] = [];
  walkMarkup(
    html,
    (piece) => parts.push(piece),
    (tag, next) => {
      const head = tagHead(tag);
      if (head.name !== 'br' || head.closing) return;
      parts.push(lineBreak);
      return afterLineEnd(html, next);
    },
  );
  return parts.join('');
}

/**
 * The rows of a table's markup (the content between its opening and closing
 * tags): each row the texts of its cells, tags removed, entities left, white
 * space trimmed; empty cells and rows without text are left out.
 */
export function tableRows(html: string): string[][] {
  const rows: string[][] = [];
  let row: string[] | null = null;
  let cell: string[] | null = null;
  const endCell = () => {
    const text = cell?.join('').trim();
    if (row && text) row.push(text);
    cell = null;
  };
  const endRow = () => {
    endCell();
    if (row?.length) rows.push(row);
    row = null;
  };
  walkMarkup(
    html,
    (piece) => cell?.push(piece),
    (tag) => {
      const { name, closing } = tagHead(tag);
      if (name === 'tr') {
        endRow();
        if (!closing) row = [];
      } else if (name === 'td' || name === 'th') {
        endCell();
        if (!closing && row) cell = [];
      } else if (name === 'br' && !closing) cell?.push(' ');
    },
  );
  endRow();
  return rows;
}

const EXIF_NOTE = /\[EXIF data available\. Click here to show\/hide\.\]/;

/** Whether an element's text is the note 4chan puts before an EXIF table, whose "Click here" works only on its own page. */
export function isExifNote(text: string): boolean {
  return EXIF_NOTE.test(text);
}

/**
 * Where closing tags next occur: `</name>` in any letter case, white space
 * allowed before its ">". An answer is remembered per name and stays good
 * until the position passes it, and a name that does not occur after some
 * point occurs after no later one: a pass that only moves forward finds every
 * closing tag it asks for in linear time, however many elements never close.
 */
export class ClosingTags {
  private readonly found = new Map<string, { from: number; at: number; end: number }>();
  private readonly patterns = new Map<string, RegExp>();
  constructor(private readonly html: string) {}

  /** The next closing tag of `name` (letters and digits) at or after `from`: where it starts and ends; `at` is -1 when none follows. */
  next(name: string, from: number): { at: number; end: number } {
    const hit = this.found.get(name);
    if (hit && from >= hit.from && (hit.at < 0 || hit.at >= from)) return hit;
    let pattern = this.patterns.get(name);
    if (!pattern) {
      pattern = new RegExp(`</${name}\\s*>`, 'gi');
      this.patterns.set(name, pattern);
    }
    pattern.lastIndex = from;
    const m = pattern.exec(this.html);
    const found = { from, at: m ? m.index : -1, end: m ? m.index + m[0].length : -1 };
    this.found.set(name, found);
    return found;
  }
}

/** The longest markup an EXIF note is read from: the note is short, and a longer span is no note. */
const EXIF_NOTE_MAX = 400;
const BREAK_AHEAD = /<br\s*\/?>/iy;

/**
 * Where an EXIF note that starts at `from` (just behind its opening `span`
 * tag) ends, the line break after it included (a `br` tag, or a line end
 * where breaks are already line ends); -1 when no note stands there.
 */
export function exifNoteEnd(html: string, from: number, closing: ClosingTags): number {
  const close = closing.next('span', from);
  if (close.at < 0 || close.at - from > EXIF_NOTE_MAX || !isExifNote(stripTags(html.slice(from, close.at)))) return -1;
  BREAK_AHEAD.lastIndex = close.end;
  const br = BREAK_AHEAD.exec(html);
  return afterLineEnd(html, br ? close.end + br[0].length : close.end);
}

const EMPTY_ANCHOR_END = /\s*<\/a\s*>/iy;
const HTTP = /^https?:\/\//i;
const ABBR = /abbr/i;

/**
 * A comment as plain text, entities left as they are: line breaks kept (a line
 * end right after a `br` belongs to it), the EXIF note dropped, a table's rows
 * one a line with their cells apart, an outside link without text given as its
 * address, every other tag removed.
 */
export function markupToText(html: string): string {
  const parts: string[] = [];
  const closing = new ClosingTags(html);
  walkMarkup(
    html,
    (piece) => parts.push(piece),
    (tag, next) => {
      const { name, closing: isClose } = tagHead(tag);
      if (isClose) return;
      if (name === 'br') {
        parts.push('\n');
        return afterLineEnd(html, next);
      }
      if (name === 'span' && ABBR.test(tag) && hasClass(readAttributes(tag), 'abbr')) {
        const end = exifNoteEnd(html, next, closing);
        if (end >= 0) return end;
      }
      if (name === 'a') {
        // An outside link without text reads as its address.
        EMPTY_ANCHOR_END.lastIndex = next;
        const end = EMPTY_ANCHOR_END.exec(html);
        const href = end ? (readAttributes(tag).get('href') ?? '') : '';
        if (end && HTTP.test(href)) {
          parts.push(href);
          return next + end[0].length;
        }
      }
      if (name === 'table') {
        const close = closing.next('table', next);
        if (close.at < 0) return;
        const rows = tableRows(html.slice(next, close.at)).map((cells) => cells.join(': '));
        if (rows.length) parts.push(rows.join('\n'));
        if (rows.length && close.end < html.length) parts.push('\n');
        return close.end;
      }
    },
  );
  return parts.join('').replace(/\r\n/g, '\n');
}
