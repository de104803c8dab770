// The elements of a JSON array, each parsed only when it is reached. A caller
// that needs the first element or two of a long answer (a board's picture
// from its catalog's first page) then builds those and never the objects of
// the rest, which would only be garbage for the engine to collect.
//
// Each element is found by its brackets, outside strings, and parsed on its
// own by JSON.parse, which checks it; a fault in an element not reached goes
// unseen.

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const OPEN_ARRAY = 0x5b;
const CLOSE_ARRAY = 0x5d;
const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;

const isSpace = (c: number) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;

function skipSpace(text: string, i: number): number {
  while (i < text.length && isSpace(text.charCodeAt(i))) i++;
  return i;
}

/** The index of the quote that closes the string opened at `i`. */
function stringEnd(text: string, i: number): number {
  for (let from = i + 1; ; ) {
    const q = text.indexOf('"', from);
    if (q < 0) throw new SyntaxError(`JSON: unterminated string at ${i}`);
    let k = q - 1;
    while (text.charCodeAt(k) === BACKSLASH) k--;
    // An even run of backslashes before the quote escapes only itself.
    if ((q - 1 - k) % 2 === 0) return q;
    from = q + 1;
  }
}

/** The index just past the value that starts at `i`. */
function valueEnd(text: string, i: number): number {
  let depth = 0;
  for (; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) {
      i = stringEnd(text, i);
      if (depth === 0) return i + 1;
    } else if (c === OPEN_ARRAY || c === OPEN_OBJECT) {
      depth++;
    } else if (c === CLOSE_ARRAY || c === CLOSE_OBJECT) {
      if (depth === 0) return i;
      if (--depth === 0) return i + 1;
    } else if (depth === 0 && (c === COMMA || isSpace(c))) {
      return i;
    }
  }
  return i;
}

/** Throws a SyntaxError where `text` is not a JSON array, or when an element reached is not JSON. */
export function* jsonArrayItems(text: string): Generator<unknown, void, undefined> {
  let i = skipSpace(text, 0);
  if (text.charCodeAt(i) !== OPEN_ARRAY) throw new SyntaxError('JSON: not an array');
  i = skipSpace(text, i + 1);
  if (text.charCodeAt(i) === CLOSE_ARRAY) {
    if (skipSpace(text, i + 1) !== text.length) throw new SyntaxError(`JSON: unexpected text at ${i + 1}`);
    return;
  }
  for (;;) {
    const end = valueEnd(text, i);
    yield JSON.parse(text.slice(i, end));
    i = skipSpace(text, end);
    const c = text.charCodeAt(i);
    if (c === COMMA) {
      i = skipSpace(text, i + 1);
    } else if (c === CLOSE_ARRAY) {
      if (skipSpace(text, i + 1) !== text.length) throw new SyntaxError(`JSON: unexpected text at ${i + 1}`);
      return;
    } else {
      throw new SyntaxError(`JSON: expected , or ] at ${i}`);
    }
  }
}
