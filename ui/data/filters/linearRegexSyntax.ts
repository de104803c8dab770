// The shape of a user's regular expression, read from its JavaScript source
// (the "u" flag's syntax; the pattern is known to compile), and what can be
// said about its cost on a backtracking engine.
//
// Every test of one character (a literal, a class, an escape such as \d or
// \p{…}, the dot) is kept as its own source text, so that the page's RegExp
// can answer it for one character at a time with the rule's own flags: the
// classes, properties and case folding are exactly JavaScript's.

/** A pattern that cannot be used as a filter; the message says why. */
export class Refused extends Error {}

export type Node =
  /** One character that satisfies `src`; `cp` when it is one literal character. */
  | { t: 'char'; src: string; cp: number | null }
  | { t: 'assert'; kind: 'bol' | 'eol' | 'wb' | 'nwb' }
  /** A lookbehind: the text up to here ends with a match of `body` (or, negated, does not). */
  | { t: 'behind'; negated: boolean; body: Node }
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
      const atom = this.atom();
      items.push(atom.t === 'assert' || atom.t === 'behind' ? atom : this.quantified(atom));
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
    let behind: boolean | null = null;
    if (s.startsWith('(?=', this.i) || s.startsWith('(?!', this.i)) {
      throw new Refused('lookahead ((?= and (?!) is not supported in filters');
    } else if (s.startsWith('(?<=', this.i) || s.startsWith('(?<!', this.i)) {
      behind = s[this.i + 3] === '!';
      this.i += 4;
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
    return behind === null ? body : { t: 'behind', negated: behind, body };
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

// ---- the cost on a backtracking engine -------------------------------------
//
// A pattern runs on the page's own RegExp (a backtracking engine) only when
// its worst case is at most quadratic in the text; all others go to the
// linear-time engine. The bound:
//
// A backtracking engine tries each start position in turn, and from each it
// walks a tree of choices: which branch of an alternation, how many times a
// counted or optional part repeats, and for a repeat of one character (x*,
// x+, x{n,}) how many characters it keeps. Without unbounded repeats, every
// path through the pattern meets each choice at most once, so the paths from
// one start number at most B, the product over the sequence (the sum over
// alternatives) of the choices' widths; a path costs at most the pattern's
// length m; a start costs O(B·m) and the whole text O(n·B·m).
//
// An unbounded repeat of one character is one greedy run that gives back a
// character at a time: O(n) for the run, then at most n + 1 continuations.
// With one such repeat on any path (U ≤ 1) and the rest bounded as above, a
// start costs O(n·B·m) and the text O(n²·B·m). Two on one path (a.*b.*c)
// make it cubic, and a repeat of anything longer than one character
// ((a+)+, (a|aa)+) makes it exponential: those are never let through.
//
// U counts unbounded repeats along a path: a sequence adds them, alternatives
// take the largest, a counted repeat multiplies by its count. B is bounded by
// a small constant, smaller when there is an unbounded repeat. Lookbehinds
// are left to the linear engine.

const MAX_CHOICES_LINEAR = 256;
const MAX_CHOICES_QUADRATIC = 16;
/** Past this, a count is only "too many". */
const LOTS = 1e9;

interface Cost {
  /** Unbounded repeats of one character along one path (Infinity: not bounded at all). */
  u: number;
  /** The number of paths from one start, the unbounded repeats aside. */
  b: number;
}

function cost(node: Node): Cost {
  node = bare(node);
  switch (node.t) {
    case 'char':
    case 'assert':
      return { u: 0, b: 1 };
    case 'behind':
      return { u: Infinity, b: 1 };
    case 'cat':
      return node.items.map(cost).reduce((a, c) => ({ u: a.u + c.u, b: Math.min(LOTS, a.b * c.b) }), { u: 0, b: 1 });
    case 'alt': {
      const costs = node.items.map(cost);
      return { u: Math.max(...costs.map((c) => c.u)), b: Math.min(LOTS, costs.reduce((sum, c) => sum + c.b, 0)) };
    }
    case 'rep': {
      const body = bare(node.body);
      const single = body.t === 'char';
      if (node.max === 0) return { u: 0, b: 1 };
      if (node.max === Infinity) return single ? { u: 1, b: 1 } : { u: Infinity, b: 1 };
      if (single) return { u: 0, b: node.max - node.min + 1 };
      const inner = cost(body);
      let b = 0;
      for (let k = node.min; k <= node.max && b < LOTS; k++) b += Math.min(LOTS, inner.b ** k);
      return { u: inner.u * node.max, b: Math.min(LOTS, b) };
    }
  }
}

/** Whether the page's backtracking RegExp runs this pattern in at most quadratic time on any text. */
export function safeForBacktracking(node: Node): boolean {
  const { u, b } = cost(node);
  return u === 0 ? b <= MAX_CHOICES_LINEAR : u === 1 && b <= MAX_CHOICES_QUADRATIC;
}

// ---- the source the page's RegExp runs -------------------------------------

/** The longest counted repeat of one character that is written out. */
const MAX_WRITTEN_OUT = 8;

const ASSERT_SOURCE = { bol: '^', eol: '$', wb: '\\b', nwb: '\\B' } as const;

/**
 * The pattern's tree as a source for the page's RegExp, with each counted
 * repeat of one character written out, a few times at most: that RegExp runs
 * \d\d\d\d+ about twice as fast as \d{4,}, and [a-z][a-z][a-z] faster than
 * [a-z]{3}. Null when there is none to write out; the pattern's own source
 * then stands. Groups come out as (?:…), which changes nothing for a filter:
 * a pattern with a backreference is refused.
 */
export function writtenOutSource(node: Node): string | null {
  let written = false;
  const atom = (n: Node): string => (n.t === 'char' ? sequence(n) : `(?:${alternation(n)})`);
  const alternation = (n: Node): string => (n.t === 'alt' ? n.items.map(alternation).join('|') : sequence(n));
  const sequence = (n: Node): string => {
    switch (n.t) {
      case 'char':
        // \0 is read with a digit after it as one escape, which the "u" syntax refuses.
        return n.src === '\\0' ? '\\x00' : n.src;
      case 'assert':
        return ASSERT_SOURCE[n.kind];
      case 'behind':
        return `(?<${n.negated ? '!' : '='}${alternation(n.body)})`;
      case 'cat':
        return n.items.map(sequence).join('');
      case 'alt':
        return `(?:${alternation(n)})`;
      case 'rep': {
        const { body, min, max } = n;
        if (body.t === 'char' && min >= 2 && min <= MAX_WRITTEN_OUT) {
          written = true;
          const one = sequence(body);
          if (max === Infinity) return one.repeat(min - 1) + `${one}+`;
          return one.repeat(min) + (max > min ? `${one}{0,${max - min}}` : '');
        }
        const count = min === 0 && max === Infinity ? '*' : min === 1 && max === Infinity ? '+' : min === 0 && max === 1 ? '?' : max === Infinity ? `{${min},}` : max === min ? `{${min}}` : `{${min},${max}}`;
        return atom(body) + count;
      }
    }
  };
  const source = alternation(node);
  return written ? source : null;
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
 * pass a character test that no ASCII character passes (asked of the page's
 * RegExp with the rule's flags, so case folding counts: a case-insensitive
 * \u212A takes k). A text of ASCII alone then has no match. False says
 * nothing.
 */
export function needsPastAscii(node: Node, caseSensitive: boolean): boolean {
  const flags = caseSensitive ? 'u' : 'iu';
  const walk = (n: Node): boolean => {
    n = bare(n);
    switch (n.t) {
      case 'char': {
        const re = new RegExp(`^(?:${n.src})$`, flags);
        for (let c = 0; c < 128; c++) if (re.test(String.fromCharCode(c))) return false;
        return true;
      }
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
