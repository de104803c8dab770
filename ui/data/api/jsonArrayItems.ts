// The elements of a JSON array, each parsed only when it is reached. A caller
// that needs the first element or two of a long answer (a board's picture
// from its catalog's first page) then builds those and never the objects of
// the rest, which would only be garbage for the engine to collect.
//
// Each element is found by its brackets, outside strings, and parsed on its
// own by JSON.parse, which checks it; a fault in an element not reached goes
// unseen. The text may come in pieces (streamJsonArrayItems): an element is
// given as soon as its last character is in, and the text before it is let
// go, so a reader that stops early has held no more than one element's text.

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const OPEN_ARRAY = 0x5b;
const CLOSE_ARRAY = 0x5d;
const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;

const isSpace = (c: number) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;

/** Where the scan is: before the array, before an element, inside one, after one, after the array. */
type Place = 'open' | 'first' | 'next' | 'value' | 'after' | 'closed';

/**
 * Finds the elements' texts in text given piece by piece. `add` adds a piece;
 * `take` answers the next element's text once its last character is in, or
 * null when more text is needed (with `atEnd`, when the text is over: then
 * null means the array is closed). `take` throws a SyntaxError where the
 * text is not an array's.
 */
class ArrayScanner {
  /** The text not yet given out: from the current element's start (or the scan's place) on. */
  private text = '';
  /** The scan's place in `text`. */
  private at = 0;
  /** Characters given out or let go before `text`, for the errors' offsets. */
  private passed = 0;
  private place: Place = 'open';
  private depth = 0;
  /** Inside a string of the current element, whose closing quote is looked for from `at`. */
  private inString = false;
  private stringStart = 0;

  add(piece: string): void {
    if (this.place === 'value') {
      this.text += piece;
      return;
    }
    this.text = this.text.slice(this.at) + piece;
    this.passed += this.at;
    this.at = 0;
  }

  take(atEnd: boolean): string | null {
    const element = this.step(atEnd);
    if (element === null && atEnd && this.place !== 'closed') {
      throw new SyntaxError(this.place === 'open' ? 'JSON: not an array' : 'JSON: unexpected end of text');
    }
    return element;
  }

  private error(message: string, at: number): never {
    throw new SyntaxError(`JSON: ${message} at ${this.passed + at}`);
  }

  /** Scans on: answers an element's text when one is complete, null when more text is needed (or, at the end, when none is left). */
  private step(atEnd: boolean): string | null {
    const text = this.text;
    while (this.place !== 'value') {
      while (this.at < text.length && isSpace(text.charCodeAt(this.at))) this.at++;
      if (this.at === text.length) {
        if (atEnd && this.place === 'after') this.error('expected , or ]', this.at);
        return null;
      }
      const c = text.charCodeAt(this.at);
      if (this.place === 'open') {
        if (c !== OPEN_ARRAY) throw new SyntaxError('JSON: not an array');
        this.place = 'first';
        this.at++;
      } else if (this.place === 'closed') {
        this.error('unexpected text', this.at);
      } else if (this.place === 'after') {
        if (c === COMMA) this.place = 'next';
        else if (c === CLOSE_ARRAY) this.place = 'closed';
        else this.error('expected , or ]', this.at);
        this.at++;
      } else if (this.place === 'first' && c === CLOSE_ARRAY) {
        this.place = 'closed';
        this.at++;
      } else {
        // The element starts here: the text before it is let go.
        this.text = text.slice(this.at);
        this.passed += this.at;
        this.at = 0;
        this.place = 'value';
        this.depth = 0;
        return this.step(atEnd);
      }
    }
    const end = this.valueEnd(atEnd);
    if (end < 0) return null;
    const element = this.text.slice(0, end);
    this.at = end;
    this.place = 'after';
    return element;
  }

  /** The index just past the current element, or -1 while its end is not in yet. */
  private valueEnd(atEnd: boolean): number {
    const text = this.text;
    let i = this.at;
    if (this.inString) {
      const q = this.stringEnd(text, i);
      if (q < 0) return this.more(atEnd, this.stringStart);
      this.inString = false;
      i = q + 1;
      if (this.depth === 0) return i;
    }
    for (; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c === QUOTE) {
        const q = this.stringEnd(text, i + 1);
        if (q < 0) {
          this.inString = true;
          this.stringStart = i;
          return this.more(atEnd, i);
        }
        i = q;
        if (this.depth === 0) return i + 1;
      } else if (c === OPEN_ARRAY || c === OPEN_OBJECT) {
        this.depth++;
      } else if (c === CLOSE_ARRAY || c === CLOSE_OBJECT) {
        if (this.depth === 0) return i;
        if (--this.depth === 0) return i + 1;
      } else if (this.depth === 0 && (c === COMMA || isSpace(c))) {
        return i;
      }
    }
    this.at = i;
    // A number or word may go on in the next piece; the text's end ends it.
    return atEnd ? i : -1;
  }

  /** -1 with the scan kept where it is when more text may come; at the end an open string is an error. */
  private more(atEnd: boolean, stringAt: number): number {
    if (atEnd) this.error('unterminated string', stringAt);
    // The closing quote is looked for in the text still to come.
    this.at = this.text.length;
    return -1;
  }

  /** The index of the quote that closes a string whose text goes on from `from`, or -1. */
  private stringEnd(text: string, from: number): number {
    for (;;) {
      const q = text.indexOf('"', from);
      if (q < 0) return -1;
      let k = q - 1;
      while (text.charCodeAt(k) === BACKSLASH) k--;
      // An even run of backslashes before the quote escapes only itself.
      if ((q - 1 - k) % 2 === 0) return q;
      from = q + 1;
    }
  }
}

/** Throws a SyntaxError where `text` is not a JSON array, or when an element reached is not JSON. */
export function* jsonArrayItems(text: string): Generator<unknown, void, undefined> {
  const scanner = new ArrayScanner();
  scanner.add(text);
  for (let element = scanner.take(true); element !== null; element = scanner.take(true)) yield JSON.parse(element);
}

/**
 * jsonArrayItems of a text that comes in pieces: each element is parsed when
 * it is reached, and no piece is asked for before the elements already in
 * have been taken. Ending the iteration early leaves the rest of `pieces`
 * unasked (its iterator's return is called).
 */
export async function* streamJsonArrayItems(pieces: AsyncIterable<string>): AsyncGenerator<unknown, void, undefined> {
  const scanner = new ArrayScanner();
  for await (const piece of pieces) {
    scanner.add(piece);
    for (let element = scanner.take(false); element !== null; element = scanner.take(false)) yield JSON.parse(element);
  }
  for (let element = scanner.take(true); element !== null; element = scanner.take(true)) yield JSON.parse(element);
}
