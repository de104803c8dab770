// Users' regular expressions, matched in time proportional to the text: the
// pattern (JavaScript's syntax with the "u" flag) is read into a tree and
// written out in the syntax of re2js, an RE2 engine that never backtracks, so
// a rule such as (a+)+$ or (?:a|aa){4}a*b costs one pass over a post like
// any other. The page's own RegExp is faster at finding fixed text, so it is
// handed what it cannot be slow on, patterns with no quantifier at all
// (written so by us): a pattern that is one such piece once its ends are
// trimmed runs there alone, fixed pieces joined by .* are found in order on
// one line, and every other rule asks it first for the pieces every match
// holds, so RE2 reads only the posts that have them.
//
// What a one-pass matcher cannot do is refused with a message: backreferences
// and lookaround, repeat counts over 1000, Unicode properties RE2 does not
// know, and a pattern whose compiled program is so large that a thread would
// cost it far more than a keyword rule. Nothing a user types, stores, imports
// or syncs throws out of here: whatever goes wrong while compiling is a
// refusal with its reason.
//
// Where the two engines read a pattern differently (kept so, as the rules
// read them in RE2; a rule the page's RegExp answers alone reads as
// JavaScript does):
// - case folding: RE2 folds by Unicode's simple case folding orbits; JavaScript's
//   "iu" canonicalises first, which differs for a few characters;
// - \b and \B with case folding: RE2's word characters are ASCII's alone,
//   where JavaScript's "iu" also counts the long s and the Kelvin sign;
// - \w and \W with case folding, for the same two characters.
// \s, \S and the dot are written out as JavaScript's own sets, so they agree;
// \B between the halves of a surrogate pair is JavaScript's too.
//
// This module is loaded on demand (it carries the engine's Unicode tables);
// linearRegexLoader.ts hands its compiler to the filter engine.
import { RE2JS } from 're2js';
import { literalTexts, needsPastAscii, parsePattern, Refused, requiredTexts, type Node } from './linearRegexSyntax';

/**
 * The largest compiled program taken. Past it the engine's states per
 * character grow with the program, and a thread of 3,000 posts would cost
 * such a rule many times a keyword rule (bench/filters measures it).
 */
export const MAX_PROGRAM = 1100;

/** JavaScript's \s, as the members of a class. */
const SPACE = '\\x{9}-\\x{d}\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}';
/** JavaScript's \S, as ranges, so that it can stand inside a class too. */
const NOT_SPACE =
  '\\x{0}-\\x{8}\\x{e}-\\x{1f}\\x{21}-\\x{9f}\\x{a1}-\\x{167f}\\x{1681}-\\x{1fff}\\x{200b}-\\x{2027}\\x{202a}-\\x{202e}' +
  '\\x{2030}-\\x{205e}\\x{2060}-\\x{2fff}\\x{3001}-\\x{fefe}\\x{ff00}-\\x{10ffff}';
/** JavaScript's dot without the s flag: anything but a line terminator. */
const DOT = '[^\\x{a}\\x{d}\\x{2028}\\x{2029}]';

/** Long General_Category names JavaScript takes, by the short names RE2 knows. */
const CATEGORY: Record<string, string> = {
  Letter: 'L', Uppercase_Letter: 'Lu', Lowercase_Letter: 'Ll', Titlecase_Letter: 'Lt',
  Modifier_Letter: 'Lm', Other_Letter: 'Lo', Mark: 'M', Combining_Mark: 'M', Nonspacing_Mark: 'Mn',
  Spacing_Mark: 'Mc', Enclosing_Mark: 'Me', Number: 'N', Decimal_Number: 'Nd', digit: 'Nd', Letter_Number: 'Nl',
  Other_Number: 'No', Punctuation: 'P', punct: 'P', Connector_Punctuation: 'Pc', Dash_Punctuation: 'Pd',
  Open_Punctuation: 'Ps', Close_Punctuation: 'Pe', Initial_Punctuation: 'Pi', Final_Punctuation: 'Pf',
  Other_Punctuation: 'Po', Symbol: 'S', Math_Symbol: 'Sm', Currency_Symbol: 'Sc', Modifier_Symbol: 'Sk',
  Other_Symbol: 'So', Separator: 'Z', Space_Separator: 'Zs', Line_Separator: 'Zl', Paragraph_Separator: 'Zp',
  Other: 'C', Control: 'Cc', cntrl: 'Cc', Format: 'Cf', Surrogate: 'Cs', Private_Use: 'Co', Unassigned: 'Cn',
};
/** Cased_Letter (LC): Lu, Ll and Lt, which RE2 has no one name for. */
const CASED = '\\p{Lu}\\p{Ll}\\p{Lt}';

const hex = (cp: number) => `\\x{${cp.toString(16)}}`;

/** A \p{…} or \P{…} escape as the members of an RE2 class (`negated` is the escape's own P). */
function property(negated: boolean, name: string): { members: string; negated: boolean } {
  if (/^(?:Script_Extensions|scx)=/.test(name)) throw new Refused(`the property \\p{${name}} is not supported in filters`);
  const value = name.replace(/^(?:Script|sc|General_Category|gc)=/, '');
  if (value === 'ASCII') return { members: negated ? '\\x{80}-\\x{10ffff}' : '\\x{0}-\\x{7f}', negated: false };
  if (value === 'Any') return { members: '\\x{0}-\\x{10ffff}', negated };
  if (value === 'Cased_Letter' || value === 'LC') return { members: CASED, negated };
  const short = CATEGORY[value] ?? value;
  if (!/^[A-Za-z_]+$/.test(short)) throw new Refused(`the property \\p{${name}} is not supported in filters`);
  return { members: `\\${negated ? 'P' : 'p'}{${short}}`, negated: false };
}

/** The code point an escape of a literal character stands for, and the escape's length; null for others. */
function literalEscape(s: string, i: number): [number, number] | null {
  const next = s[i + 1];
  if (next === 'u' && s[i + 2] === '{') {
    const end = s.indexOf('}', i);
    return [parseInt(s.slice(i + 3, end), 16), end + 1 - i];
  }
  if (next === 'u') {
    const cp = parseInt(s.slice(i + 2, i + 6), 16);
    // A surrogate pair written as two escapes is one character.
    const low = /^\\u(d[c-f][0-9a-f]{2})/i.exec(s.slice(i + 6));
    if (cp >= 0xd800 && cp < 0xdc00 && low) return [0x10000 + ((cp - 0xd800) << 10) + (parseInt(low[1], 16) - 0xdc00), 12];
    return [cp, 6];
  }
  if (next === 'x') return [parseInt(s.slice(i + 2, i + 4), 16), 4];
  if (next === 'c') return [s.charCodeAt(i + 2) % 32, 3];
  const control: Record<string, number> = { t: 9, n: 10, v: 11, f: 12, r: 13, '0': 0 };
  if (next in control) return [control[next], 2];
  return null;
}

/** A character test written out as the members of an RE2 class, or as a whole atom. */
function classMembers(src: string): string {
  // src is the class's source, [ ... ], known to compile in JavaScript.
  let out = '';
  let i = src[1] === '^' ? 2 : 1;
  const end = src.length - 1;
  while (i < end) {
    const ch = src[i];
    if (ch === '-' && out !== '' && i + 1 < end) {
      out += '-';
      i += 1;
      continue;
    }
    if (ch !== '\\') {
      const cp = src.codePointAt(i)!;
      out += hex(cp);
      i += cp > 0xffff ? 2 : 1;
      continue;
    }
    const next = src[i + 1];
    if (next === 's' || next === 'S') {
      out += next === 's' ? SPACE : NOT_SPACE;
      i += 2;
    } else if (next === 'b') {
      // A backspace, as JavaScript reads \b inside a class.
      out += hex(8);
      i += 2;
    } else if (next === 'p' || next === 'P') {
      const close = src.indexOf('}', i);
      const p = property(next === 'P', src.slice(i + 3, close));
      if (p.negated) throw new Refused(`\\P{${src.slice(i + 3, close)}} inside a class is not supported in filters`);
      out += p.members;
      i = close + 1;
    } else if ('dDwW'.includes(next)) {
      out += `\\${next}`;
      i += 2;
    } else {
      const literal = literalEscape(src, i);
      if (literal) {
        out += hex(literal[0]);
        i += literal[1];
      } else {
        // An escaped syntax character, - or solidus stands for itself.
        out += hex(src.codePointAt(i + 1)!);
        i += 2;
      }
    }
  }
  return out;
}

/** One character test (a node's src) in RE2's syntax. */
function charSource(node: Extract<Node, { t: 'char' }>): string {
  if (node.cp !== null) return hex(node.cp);
  const src = node.src;
  if (src === '.') return DOT;
  if (src[0] === '[') {
    const negated = src[1] === '^';
    const members = classMembers(src);
    // JavaScript's empty class matches nothing and its [^] everything.
    if (members === '') return negated ? '[\\x{0}-\\x{10ffff}]' : '[^\\x{0}-\\x{10ffff}]';
    return `[${negated ? '^' : ''}${members}]`;
  }
  // An escape standing alone: \d \D \w \W \s \S \p{…} \P{…}.
  const next = src[1];
  if (next === 's') return `[${SPACE}]`;
  if (next === 'S') return `[${NOT_SPACE}]`;
  if (next === 'p' || next === 'P') {
    const p = property(next === 'P', src.slice(3, -1));
    return `[${p.negated ? '^' : ''}${p.members}]`;
  }
  return src;
}

const ASSERT_SOURCE = { bol: '\\A', eol: '\\z', wb: '\\b', nwb: '\\B' } as const;

/** The pattern's tree in RE2's syntax. */
export function re2Source(node: Node): string {
  switch (node.t) {
    case 'char':
      return charSource(node);
    case 'assert':
      return ASSERT_SOURCE[node.kind];
    case 'cat':
      return node.items.map((item) => (item.t === 'alt' ? `(?:${re2Source(item)})` : re2Source(item))).join('');
    case 'alt':
      return node.items.map(re2Source).join('|');
    case 'rep': {
      const { min, max } = node;
      const count = max === Infinity ? (min === 0 ? '*' : min === 1 ? '+' : `{${min},}`) : min === 0 && max === 1 ? '?' : min === max ? `{${min}}` : `{${min},${max}}`;
      return `(?:${re2Source(node.body)})${count}`;
    }
  }
}

/**
 * Whether the pattern matches the empty text at a place where \B holds and
 * ^, $ and \b do not: between the two halves of a surrogate pair. JavaScript
 * tries a match there too (both halves are no word characters), where RE2
 * only stops between characters.
 */
function emptyBetweenHalves(node: Node): boolean {
  switch (node.t) {
    case 'char':
      return false;
    case 'assert':
      return node.kind === 'nwb';
    case 'cat':
      return node.items.every(emptyBetweenHalves);
    case 'alt':
      return node.items.some(emptyBetweenHalves);
    case 'rep':
      return node.min === 0 || emptyBetweenHalves(node.body);
  }
}

const SURROGATE_PAIR = /[\ud800-\udbff][\udc00-\udfff]/;

// ---- the prefilter -------------------------------------------------------------
// Most posts hold no match of a rule, and RE2 reads every one of them whole.
// The page's RegExp finds the first character of a fixed text far faster, so
// a rule first asks it for a piece every match holds: a run of character
// tests (a repeat of one test written out its least number of times, four at
// most), or a choice between such runs, with no quantifier at all. Such a
// pattern costs the page's RegExp at most the text's length times its own,
// whatever the text; only a post that holds the piece goes on to RE2. A
// post the piece misses has no match for JavaScript either.

/** The longest piece, in character tests. */
const MAX_PIECE = 32;
const MAX_CHOICES = 8;

/** A node's source for the page's RegExp, as one character test. */
const nativeChar = (node: Extract<Node, { t: 'char' }>) => (node.src === '\\0' ? '\\x00' : node.src);

/**
 * A quantifier-free run for `node` standing alone (character tests and
 * choices between such runs), or null. `paths` counts the ways through its
 * choices: what a backtracking engine may try from one place, kept small.
 */
interface Run {
  src: string;
  tests: number;
  paths: number;
}

/** The most ways through the choices of one piece. */
const MAX_PATHS = 16;

function fixedRun(node: Node): Run | null {
  switch (node.t) {
    case 'char':
      return { src: nativeChar(node), tests: 1, paths: 1 };
    case 'cat': {
      let src = '';
      let tests = 0;
      let paths = 1;
      for (const item of node.items) {
        const run = fixedRun(item);
        if (!run) return null;
        src += run.src;
        tests += run.tests;
        paths *= run.paths;
        if (paths > MAX_PATHS) return null;
      }
      return tests > 0 && tests <= MAX_PIECE ? { src, tests, paths } : null;
    }
    case 'alt': {
      if (node.items.length > MAX_CHOICES) return null;
      const runs = node.items.map(fixedRun);
      if (runs.some((r) => r === null || r.tests === 0)) return null;
      const paths = runs.reduce((sum, r) => sum + r!.paths, 0);
      if (paths > MAX_PATHS) return null;
      return { src: `(?:${runs.map((r) => r!.src).join('|')})`, tests: Math.min(...runs.map((r) => r!.tests)), paths };
    }
    default:
      return null;
  }
}

/** The longest counted repeat of one test written out. */
const MAX_WRITTEN = 8;

/**
 * The pattern as a quantifier-free source that has a match in exactly the
 * texts the pattern has one in, or null: a repeat at either end stands for
 * its least number of copies (x+ at the end is found where x is), a counted
 * one of one test is written out, ^ and $ stay. With no \b or \B (which the
 * two engines read apart under case folding) such a pattern runs on the
 * page's RegExp alone: it cannot backtrack past its few choices.
 */
export function nativeEquivalent(tree: Node): string | null {
  const items = [...(tree.t === 'cat' ? tree.items : [tree])];
  const oneTest = (n: Node): Extract<Node, { t: 'char' }> | null => {
    const body = n.t === 'cat' && n.items.length === 1 ? n.items[0] : n;
    return body.t === 'char' ? body : null;
  };
  // The ends: a repeat there needs only its least copies to be found.
  const trim = (at: number): Node[] | null => {
    const item = items[at];
    if (item?.t !== 'rep') return null;
    if (item.min === 0) return [];
    const body = oneTest(item.body);
    return body && item.min <= MAX_WRITTEN ? Array.from({ length: item.min }, () => body) : null;
  };
  const last = items.length - 1;
  if (last >= 0) {
    const tail = trim(last);
    if (tail) items.splice(last, 1, ...tail);
  }
  if (items.length > 0) {
    const head = trim(0);
    if (head) items.splice(0, 1, ...head);
  }
  let src = '';
  let tests = 0;
  let paths = 1;
  for (const item of items) {
    if (item.t === 'assert') {
      if (item.kind === 'wb' || item.kind === 'nwb') return null;
      src += item.kind === 'bol' ? '^' : '$';
      continue;
    }
    if (item.t === 'rep') {
      const body = oneTest(item.body);
      // A count of one test, or of one more copy at most (colou?r): written out, the extra copy a choice.
      if (!body || item.max - item.min > 1 || item.max > MAX_WRITTEN) return null;
      src += nativeChar(body).repeat(item.min);
      tests += item.min;
      if (item.max > item.min) {
        src += `(?:${nativeChar(body)}|)`;
        paths *= 2;
        if (paths > MAX_PATHS) return null;
      }
      continue;
    }
    const run = fixedRun(item);
    if (!run) return null;
    src += run.src;
    tests += run.tests;
    paths *= run.paths;
    if (paths > MAX_PATHS) return null;
  }
  return tests > 0 && tests <= MAX_PIECE ? src : null;
}

/** Whether a node is the dot repeated any number of times, none included: .* */
const isDotStar = (n: Node) => n.t === 'rep' && n.min === 0 && n.max === Infinity && n.body.t === 'char' && n.body.src === '.';

const LINE_ENDS = ['\n', '\r', '\u2028', '\u2029'];

/** Whether some character test of the node takes a line end. */
function takesLineEnd(node: Node): boolean {
  switch (node.t) {
    case 'char': {
      const one = new RegExp(`^(?:${nativeChar(node)})$`, 'u');
      return LINE_ENDS.some((c) => one.test(c));
    }
    case 'assert':
      return false;
    case 'cat':
    case 'alt':
      return node.items.some(takesLineEnd);
    case 'rep':
      return node.max > 0 && takesLineEnd(node.body);
  }
}

/**
 * For a pattern of fixed pieces joined by .* (a.*b.*c, ^error.*disk full$),
 * the pieces, each a source as nativeEquivalent gives it and with one way
 * through (so its match ends where it must); null for any other pattern.
 * Such a pattern matches where the pieces stand in order on one line. No
 * piece may take a line end (a\s.*b): such a piece may have to be the second
 * match of it on a line, the one that runs on into the next.
 */
export function dotChain(tree: Node): string[] | null {
  if (tree.t !== 'cat') return null;
  const items = [...tree.items];
  while (items.length > 0 && isDotStar(items[0])) items.shift();
  while (items.length > 0 && isDotStar(items[items.length - 1])) items.pop();
  const parts: Node[][] = [[]];
  for (const item of items) {
    if (isDotStar(item)) parts.push([]);
    else parts[parts.length - 1].push(item);
  }
  if (parts.length < 2 || parts.length > MAX_PIECES || parts.some((part) => part.length === 0)) return null;
  const pieces: string[] = [];
  for (const [k, part] of parts.entries()) {
    // ^ only at the start of the first piece, $ only at the end of the last.
    if (part.some((n, j) => n.t === 'assert' && ((n.kind === 'bol' && (k > 0 || j > 0)) || (n.kind === 'eol' && (k < parts.length - 1 || j < part.length - 1))))) return null;
    if (part.some((n) => n.t === 'rep' && n.min !== n.max) || part.some((n) => n.t === 'alt')) return null;
    if (part.some(takesLineEnd)) return null;
    const source = nativeEquivalent({ t: 'cat', items: part });
    if (source === null || source.includes('|')) return null;
    pieces.push(source);
  }
  return pieces;
}

/** Any character but a line end. */
const ON_LINE = '[^\\n\\r\\u2028\\u2029]';
/** Where a line starts, without the m flag: at the start or after a line end. */
const LINE_START = '(?:^|(?<=[\\n\\r\\u2028\\u2029]))';

/**
 * For a pattern that dotChain reads as pieces, one RegExp that finds the
 * pieces in order on one line, or null for another pattern. It is tried
 * where a line starts only, and takes the first match of each piece on the
 * line past the one before: a lookahead finds it, and the backreference to
 * what the lookahead took moves on past it, never to give it back (a
 * lookahead is not tried again). As no piece takes a line end, the first
 * match of a piece is the best one, so nothing is missed; and a line is read
 * once for each piece, so a text costs its length times the pieces' tests,
 * whatever it holds. The m flag finds the line starts fastest, where no
 * piece ends with $ (which the flag would read as a line's end).
 */
export function chainRegExp(tree: Node, caseSensitive: boolean): RegExp | null {
  const pieces = dotChain(tree);
  if (pieces === null || tree.t !== 'cat') return null;
  const items = tree.items.filter((n) => !isDotStar(n));
  const last = items[items.length - 1];
  // A first piece with ^ starts the text, so it needs no other line.
  const atStart = pieces[0].startsWith('^');
  const atEnd = last.t === 'assert' && last.kind === 'eol';
  const body = pieces
    .map((piece, k) => (k < pieces.length - 1 ? `(?=(${ON_LINE}*?${piece}))\\${k + 1}` : `(?=${ON_LINE}*?${piece})`))
    .join('');
  const flags = caseSensitive ? 'u' : 'iu';
  if (atStart) return new RegExp(`^${body}`, flags);
  if (atEnd) return new RegExp(`${LINE_START}${body}`, flags);
  return new RegExp(`^${body}`, `m${flags}`);
}

/** The most pieces asked for. */
const MAX_PIECES = 4;

/**
 * Quantifier-free pieces every match holds, in the order a match holds them
 * (one may begin with ^ or end with $); at most MAX_PIECES, the longest kept
 * in their order. Empty when there is none worth asking for.
 */
export function prefilterPieces(tree: Node): string[] {
  const pieces: { src: string; tests: number; at: number }[] = [];
  let src = '';
  let tests = 0;
  let paths = 1;
  const end = () => {
    if (tests > 0) pieces.push({ src, tests, at: pieces.length });
    src = '';
    tests = 0;
    paths = 1;
  };
  const add = (run: Run) => {
    if (tests + run.tests > MAX_PIECE || paths * run.paths > MAX_PATHS) end();
    src += run.src;
    tests += run.tests;
    paths *= run.paths;
  };
  const items = tree.t === 'cat' ? tree.items : [tree];
  for (const item of items) {
    if (item.t === 'assert') {
      // ^ and $ keep a piece where it stands; leaving \b or \B out only lets more texts through.
      if (item.kind === 'bol' && tests === 0) src = '^';
      if (item.kind === 'eol') {
        if (tests > 0) src += '$';
        end();
      }
      continue;
    }
    if (item.t === 'rep') {
      const body = item.body.t === 'cat' && item.body.items.length === 1 ? item.body.items[0] : item.body;
      if (item.min >= 1 && body.t === 'char') {
        add({ src: nativeChar(body).repeat(Math.min(item.min, 4)), tests: Math.min(item.min, 4), paths: 1 });
        // A repeat of any length: what follows is not at a fixed distance.
        if (item.max !== item.min || item.min > 4) end();
        continue;
      }
      end();
      continue;
    }
    const run = fixedRun(item);
    if (run) add(run);
    else end();
  }
  end();
  // A piece of "^" alone says nothing.
  const kept = pieces.filter((p) => p.src !== '^');
  if (kept.length <= MAX_PIECES) return kept.map((p) => p.src);
  return [...kept]
    .sort((a, b) => b.tests - a.tests)
    .slice(0, MAX_PIECES)
    .sort((a, b) => a.at - b.at)
    .map((p) => p.src);
}

/**
 * Whether a text holds each piece in turn, each found at or after where the
 * one before begins: what every match needs (a match holds them in order).
 */
function piecesInOrder(pieces: RegExp[], text: string): boolean {
  let from = 0;
  for (const piece of pieces) {
    piece.lastIndex = from;
    const found = piece.exec(text);
    if (found === null) return false;
    from = found.index;
  }
  return true;
}

/** A compiled rule. */
interface Matcher {
  test(text: string): boolean;
  /** The texts of a case-sensitive literal pattern, for whoever searches for many at once. */
  readonly literals?: readonly string[];
  /** Texts every match holds (lower-cased, and held by the lower-cased text, for a case-insensitive pattern). */
  readonly required?: readonly string[];
  /** True when every match holds a character past ASCII. */
  readonly pastAscii?: boolean;
}

/** Why re2js refused a pattern, in the rule's words. */
function engineReason(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error);
  return message.replace(/^error parsing regexp:\s*/, '').replace(/[.\s]+$/, '') || 'the pattern engine refused it';
}

/** The message a refused pattern shows, wherever it is used. */
export function refusal(reason: string): string {
  return `This pattern cannot be used as a filter: ${reason}.`;
}

/** Whether the character test (a node's src) takes some ASCII character, as re2js reads it. */
function takesAscii(src: string, flags: number): boolean {
  if (src.length === 1 && src !== '.' && src.charCodeAt(0) < 128) return true;
  const re = RE2JS.compile(`\\A(?:${charSource(parsePattern(src) as Extract<Node, { t: 'char' }>)})\\z`, flags);
  for (let c = 0; c < 128; c++) if (re.test(String.fromCharCode(c))) return true;
  return false;
}

/**
 * The compiled rule, or the message that says why the pattern cannot be a
 * filter, for a pattern that JavaScript compiles with the "u" flag. Never throws.
 */
export function compileLinearRegex(pattern: string, caseSensitive: boolean): Matcher | string {
  try {
    const tree = parsePattern(pattern);
    const flags = caseSensitive ? 0 : RE2JS.CASE_INSENSITIVE;
    const re = RE2JS.compile(re2Source(tree), flags);
    if (re.programSize() > MAX_PROGRAM) throw new Refused('it is too long once its repeats are written out');
    let pieces: RegExp[] = [];
    try {
      pieces = prefilterPieces(tree).map((piece) => new RegExp(piece, caseSensitive ? 'gu' : 'giu'));
    } catch {
      // Only a shortcut: without it every post goes to RE2.
      pieces = [];
    }
    const full = pieces.length === 0 ? (text: string) => re.test(text) : (text: string) => piecesInOrder(pieces, text) && re.test(text);
    const test = emptyBetweenHalves(tree) ? (text: string) => SURROGATE_PAIR.test(text) || full(text) : full;
    const literals = caseSensitive ? literalTexts(tree) : null;
    const exact = literals ? null : nativeEquivalent(tree);
    const chain = literals || exact !== null ? null : chainRegExp(tree, caseSensitive);
    if (chain !== null) {
      const required = requiredTexts(tree, caseSensitive);
      return { test: (text) => chain.test(text), ...(required.length > 0 && { required }) };
    }
    if (exact !== null) {
      const jsFlags = caseSensitive ? 'u' : 'iu';
      const native = new RegExp(exact, jsFlags);
      const required = requiredTexts(tree, caseSensitive);
      // Asked of the page's RegExp, which answers for this rule.
      const pastAscii = needsPastAscii(tree, (src) => {
        const one = new RegExp(`^(?:${src === '\\0' ? '\\x00' : src})$`, jsFlags);
        for (let c = 0; c < 128; c++) if (one.test(String.fromCharCode(c))) return true;
        return false;
      });
      return { test: (text) => native.test(text), ...(required.length > 0 && { required }), ...(pastAscii && { pastAscii }) };
    }
    if (literals) {
      if (literals.length === 1) {
        const [needle] = literals;
        return { test: (text) => text.includes(needle), literals };
      }
      return { test: (text) => literals.some((needle) => text.includes(needle)), literals };
    }
    const required = requiredTexts(tree, caseSensitive);
    const known = new Map<string, boolean>();
    const pastAscii = needsPastAscii(tree, (src) => {
      let takes = known.get(src);
      if (takes === undefined) known.set(src, (takes = takesAscii(src, flags)));
      return takes;
    });
    return { test, ...(required.length > 0 && { required }), ...(pastAscii && { pastAscii }) };
  } catch (error) {
    return refusal(error instanceof Refused ? error.message : engineReason(error));
  }
}

/**
 * A saved search's matcher (its flag "i": case-insensitive), or null for a
 * pattern that cannot run; the guard has checked it before it gets here.
 */
export function savedSearchMatcher(source: string): { test(text: string): boolean } | null {
  try {
    new RegExp(source, 'u');
  } catch {
    return null;
  }
  const compiled = compileLinearRegex(source, false);
  return typeof compiled === 'string' ? null : compiled;
}
