// The shape of a user's regular expression, read from its JavaScript source
// (the "u" flag's syntax; the pattern is known to compile), and what can be
// said of every match before it runs: the texts it must hold, whether it
// needs a character past ASCII.
//
// Every test of one character (a literal, a class, an escape such as \d or
// \p{…}, the dot) is kept as its own source text, which linearRegex.ts
// writes out in the linear-time engine's syntax.

/** A pattern that cannot be used as a filter; the message says why. */
export class Refused extends Error {}

export type Node =
  /** One character that satisfies `src`; `cp` when it is one literal character. */
  | { t: 'char'; src: string; cp: number | null }
  | { t: 'assert'; kind: 'bol' | 'eol' | 'wb' | 'nwb' }
  | { t: 'cat'; items: Node[] }
  | { t: 'alt'; items: Node[] }
  | { t: 'rep'; body: Node; min: number; max: number };

/** The largest repeat count a filter takes. */
export const MAX_REPEAT = 1000;

const EMPTY: Node = { t: 'cat', items: [] };

class Parser {
  i = 0;
  constructor(readonly s: string) {}

  alternation(): Node {
    const items = [this.sequence()];
    while (this.s[this.i] === '|') {
      this.i += 1;
      items.push(this.sequence());
    }
    return items.length === 1 ? items[0] : { t: 'alt', items };
  }

  sequence(): Node {
    const items: Node[] = [];
    while (this.i < this.s.length && this.s[this.i] !== '|' && this.s[this.i] !== ')') {
      // A bare assertion takes no quantifier, but a group takes one whatever
      // it holds: (^)?, (?:\b)+ and ($){2} are repeats of an assertion.
      const group = this.s[this.i] === '(';
      const atom = this.atom();
      items.push(atom.t === 'assert' && !group ? atom : this.quantified(atom));
    }
    return items.length === 1 ? items[0] : { t: 'cat', items };
  }

  quantified(atom: Node): Node {
    const s = this.s;
    let min: number;
    let max: number;
    const ch = s[this.i];
    if (ch === '*' || ch === '+' || ch === '?') {
      [min, max] = ch === '*' ? [0, Infinity] : ch === '+' ? [1, Infinity] : [0, 1];
      this.i += 1;
    } else if (ch === '{') {
      const m = /^\{(\d+)(,(\d*))?\}/.exec(s.slice(this.i));
      if (!m) return atom;
      min = Number(m[1]);
      max = m[2] === undefined ? min : m[3] === '' ? Infinity : Number(m[3]);
      if (min > MAX_REPEAT || (max !== Infinity && max > MAX_REPEAT)) {
        throw new Refused(`repeat counts over ${MAX_REPEAT} are not supported in filters`);
      }
      this.i += m[0].length;
    } else {
      return atom;
    }
    // Lazy or greedy makes no difference to whether there is a match.
    if (s[this.i] === '?') this.i += 1;
    return { t: 'rep', body: atom, min, max };
  }

  atom(): Node {
    const s = this.s;
    const ch = s[this.i];
    if (ch === '^' || ch === '$') {
      this.i += 1;
      return { t: 'assert', kind: ch === '^' ? 'bol' : 'eol' };
    }
    if (ch === '(') return this.group();
    if (ch === '.') {
      this.i += 1;
      return { t: 'char', src: '.', cp: null };
    }
    if (ch === '[') return this.characterClass();
    if (ch === '\\') return this.escape();
    const cp = s.codePointAt(this.i)!;
    const src = String.fromCodePoint(cp);
    this.i += src.length;
    return { t: 'char', src, cp };
  }

  group(): Node {
    const s = this.s;
    if (s.startsWith('(?=', this.i) || s.startsWith('(?!', this.i)) {
      throw new Refused('lookahead ((?= and (?!) is not supported in filters');
    } else if (s.startsWith('(?<=', this.i) || s.startsWith('(?<!', this.i)) {
      throw new Refused('lookbehind ((?<= and (?<!) is not supported in filters');
    } else if (s.startsWith('(?:', this.i)) {
      this.i += 3;
    } else if (s.startsWith('(?<', this.i)) {
      this.i = s.indexOf('>', this.i) + 1;
    } else if (s.startsWith('(?', this.i)) {
      throw new Refused('this kind of group is not supported in filters');
    } else {
      this.i += 1;
    }
    const body = this.alternation();
    this.i += 1; // the closing parenthesis
    return body;
  }

  characterClass(): Node {
    const s = this.s;
    const start = this.i;
    let i = this.i + 1;
    if (s[i] === '^') i += 1;
    // In the "u" syntax a class holds no nested class; an escape hides its next character.
    while (s[i] !== ']') i += s[i] === '\\' ? 2 : 1;
    this.i = i + 1;
    return { t: 'char', src: s.slice(start, this.i), cp: null };
  }

  escape(): Node {
    const s = this.s;
    const start = this.i;
    const next = s[this.i + 1];
    const literal = (cp: number, length: number): Node => {
      this.i += length;
      return { t: 'char', src: s.slice(start, this.i), cp };
    };
    if (next === 'b' || next === 'B') {
      this.i += 2;
      return { t: 'assert', kind: next === 'b' ? 'wb' : 'nwb' };
    }
    if (/[1-9]/.test(next) || next === 'k') throw new Refused('backreferences (\\1, \\k<name>) are not supported in filters');
    if (next === 'p' || next === 'P') {
      this.i = s.indexOf('}', this.i) + 1;
      return { t: 'char', src: s.slice(start, this.i), cp: null };
    }
    if ('dDwWsS'.includes(next)) {
      this.i += 2;
      return { t: 'char', src: s.slice(start, this.i), cp: null };
    }
    if (next === 'u' && s[this.i + 2] === '{') {
      const end = s.indexOf('}', this.i);
      return literal(parseInt(s.slice(this.i + 3, end), 16), end + 1 - this.i);
    }
    if (next === 'u') {
      const cp = parseInt(s.slice(this.i + 2, this.i + 6), 16);
      // A surrogate pair written as two escapes is one character.
      const low = /^\\u(d[c-f][0-9a-f]{2})/i.exec(s.slice(this.i + 6));
      if (cp >= 0xd800 && cp < 0xdc00 && low) return literal(0x10000 + ((cp - 0xd800) << 10) + (parseInt(low[1], 16) - 0xdc00), 12);
      return literal(cp, 6);
    }
    if (next === 'x') return literal(parseInt(s.slice(this.i + 2, this.i + 4), 16), 4);
    if (next === 'c') return literal(s.charCodeAt(this.i + 2) % 32, 3);
    const control: Record<string, number> = { t: 9, n: 10, v: 11, f: 12, r: 13, '0': 0 };
    if (next in control) return literal(control[next], 2);
    // An escaped syntax character or solidus stands for itself.
    return literal(next.codePointAt(0)!, 2);
  }
}

/** The pattern's tree; throws Refused for what filters cannot run. */
export function parsePattern(source: string): Node {
  if (source === '') return EMPTY;
  return new Parser(source).alternation();
}

/** The node without groups that do nothing but wrap one node. */
function bare(node: Node): Node {
  while ((node.t === 'cat' || node.t === 'alt') && node.items.length === 1) node = node.items[0];
  return node;
}

// ---- literal patterns --------------------------------------------------------

const MAX_LITERALS = 16;

/**
 * The finite set of texts the pattern matches, for a pattern of literal
 * characters, groups, alternatives and short counted repeats only (no class,
 * no anchor); null for any other, or when there would be more than a few.
 * With case sensitivity, a match is then a substring search.
 */
export function literalTexts(node: Node): string[] | null {
  node = bare(node);
  switch (node.t) {
    case 'char':
      // A surrogate alone is a character of its own to the pattern but half of
      // a pair to a substring search.
      return node.cp === null || (node.cp >= 0xd800 && node.cp < 0xe000) ? null : [String.fromCodePoint(node.cp)];
    case 'cat': {
      let texts: string[] | null = [''];
      for (const item of node.items) {
        const part = literalTexts(item);
        if (!part || texts.length * part.length > MAX_LITERALS) return null;
        texts = texts.flatMap((head) => part.map((tail) => head + tail));
      }
      return texts;
    }
    case 'alt': {
      const texts: string[] = [];
      for (const item of node.items) {
        const part = literalTexts(item);
        if (!part || texts.length + part.length > MAX_LITERALS) return null;
        texts.push(...part);
      }
      return texts;
    }
    case 'rep': {
      if (node.max > 4) return null;
      const part = literalTexts(node.body);
      if (!part) return null;
      const texts: string[] = [];
      for (let k = node.min; k <= node.max; k++) {
        const copies = literalTexts({ t: 'cat', items: Array.from({ length: k }, () => node.body) });
        if (!copies || texts.length + copies.length > MAX_LITERALS) return null;
        texts.push(...copies);
      }
      return texts;
    }
    default:
      return null;
  }
}

// ---- texts every match holds -------------------------------------------------

/**
 * Whether `cp` stands in a case-insensitive ("iu") pattern for characters
 * that all lower-case to `cp` lower-cased: true for ASCII but s and S (the
 * long s, U+017F, folds to s and is its own lower case).
 */
function foldsByLowerCase(cp: number): boolean {
  return cp < 128 && cp !== 0x53 && cp !== 0x73;
}

/**
 * Texts of two or more characters that every match of the pattern holds (a
 * run of literal characters that any match must go through); for a
 * case-insensitive pattern, lower-cased, and held by the text once it is
 * lower-cased. Any text may be left out: an empty list says nothing.
 */
export function requiredTexts(node: Node, caseSensitive: boolean): string[] {
  const texts: string[] = [];
  let run = '';
  const end = () => {
    if (run.length >= 2 && !texts.includes(run)) texts.push(run);
    run = '';
  };
  const walk = (n: Node) => {
    n = bare(n);
    if (n.t === 'char' && n.cp !== null && (caseSensitive || foldsByLowerCase(n.cp))) {
      run += caseSensitive ? String.fromCodePoint(n.cp) : String.fromCharCode(n.cp).toLowerCase();
    } else if (n.t === 'cat') {
      for (const item of n.items) walk(item);
    } else if (n.t === 'rep' && n.min >= 1) {
      // At least one copy of the body: what it requires stands on its own.
      end();
      walk(n.body);
      end();
    } else {
      end();
    }
  };
  walk(node);
  end();
  return texts;
}

// ---- characters past ASCII -------------------------------------------------

/**
 * Whether every match of the pattern holds a character past ASCII: it must
 * pass a character test that no ASCII character passes (`takesAscii` asks
 * the engine that runs the pattern, with the rule's flags, so case folding
 * counts: a case-insensitive \u212A takes k). A text of ASCII alone then
 * has no match. False says nothing.
 */
export function needsPastAscii(node: Node, takesAscii: (src: string) => boolean): boolean {
  const walk = (n: Node): boolean => {
    n = bare(n);
    switch (n.t) {
      case 'char':
        return !takesAscii(n.src);
      case 'cat':
        return n.items.some(walk);
      case 'alt':
        return n.items.length > 0 && n.items.every(walk);
      case 'rep':
        return n.min >= 1 && walk(n.body);
      default:
        return false;
    }
  };
  return walk(node);
}
