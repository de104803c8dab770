import { describe, expect, it } from 'vitest';
import { dotChain, MAX_PROGRAM, nativeEquivalent, prefilterPieces } from './linearRegex';
import { linearRegexCompiler } from './linearRegexLoader';
import { needsPastAscii, parsePattern, requiredTexts } from './linearRegexSyntax';

const compileLinearRegex = linearRegexCompiler()!;

const texts = [
  'Cats & Dogs\nFirst line\n>Green Text\nAnonymous\nkitten.PNG',
  'tab\there, nbsp\u00a0there and an ideographic\u3000space',
  'line\r\nbreaks\u2028and separators',
  'Ωμέγα and ΣΊΣΥΦΟΣ, \u{1F431} cat, [brackets] and a:colon',
  'price: $40, a\\b and a/b, back\bspace',
  'ſtraße KELVIN \u212a, İstanbul, lone \ud800 surrogate, aaaaaaaaaaaa!',
  'two cats, not at the start: cats',
  'call 555-0123 or 12345678, ref A1b2C3 at 09:30',
  'foo at the start, NUL \0 inside, x\u{1F600}y and \u{1F600}\u{1F600}',
  // A piece that may hold a line end, found first on the line before the one it ends.
  'a a\nb',
  // Between the halves of a pair JavaScript finds \B, and nothing else.
  'a\u{1F600}a',
  '\u{1F600}',
  'x\u{1F600}',
  '',
];

/** The compiled rule; fails the test on a refusal. */
function compiled(pattern: string, caseSensitive: boolean) {
  const rule = compileLinearRegex(pattern, caseSensitive);
  if (typeof rule === 'string') throw new Error(`${pattern}: ${rule}`);
  return rule;
}

/**
 * Where the engine reads a pattern otherwise than JavaScript does, and is
 * let do so: case folding (RE2's simple folding orbits), and the long s and
 * the Kelvin sign, which JavaScript's "iu" counts among \w (so \b, \B).
 * Each entry: pattern, case-sensitive, text, what JavaScript answers.
 */
const ACCEPTED_DIFFERENCES: [string, boolean, string, boolean][] = [
  // "ſtraße": JavaScript finds no boundary before the long s, which it counts as a word character.
  ['\\bstraße\\b', false, texts[5], true],
  // "KELVIN \u212a,": the Kelvin sign takes k, and to JavaScript ends a word before the comma.
  ['k\\b', false, texts[5], true],
];

describe('a JavaScript pattern keeps its meaning on the linear-time engine', () => {
  // Each pattern is matched against every text, in both case modes, and must
  // agree with JavaScript's own engine but where a difference is listed.
  it.each([
    ['green\\s+text'],
    ['\\S+\\s\\S+'],
    ['[\\s,]+there'],
    ['[^\\S\\n]'],
    ['a.b'],
    ['breaks.and'],
    ['line.breaks'],
    ['[^]'],
    ['[]'],
    ['^cats'],
    ['PNG$'],
    ['\\bcat\\b'],
    ['[[:alpha:]+'],
    ['\\p{Letter}{5}'],
    ['\\p{Script=Greek}+'],
    ['\\p{Lu}\\p{Ll}+'],
    ['\\P{ASCII}'],
    ['[\\p{Cased_Letter}]{4}'],
    ['\\u{1F431}'],
    ['\\uD83D\\uDC31'],
    ['\\u03a9'],
    ['\\x24\\d+'],
    ['\\cI'],
    ['[\\b]'],
    ['a\\\\b'],
    ['a\\/b'],
    ['(?<word>\\w+)\\.PNG'],
    ['σίσυφος'],
    ['(?:ab|cd){2,}'],
    ['.*'],
    ['\\bstraße\\b'],
    ['\\w\\w\\w\\w\\w\\w \\w'],
    ['k\\b'],
    ['a{1000}'],
    ['cats'],
    ['(?:Cats|Dogs) &'],
    ['colou?r|an?'],
    ['\\d+x'],
    ['a{0,15}a*!'],
    ['a*a*!'],
    ['(a+)+$'],
    ['(a|aa)+b'],
    ['(?:a?){30}a{30}'],
    ['a.*b.*c'],
    ['^(?:x|)$'],
    ['\\B\\w+\\B'],
    ['\\d{4,}'],
    ['\\d{3}-\\d{4}'],
    ['[a-z]{2,5}\\d'],
    ['^\\S{2}|\\p{Lu}{2,}'],
    ['(?:\\0){2}1|\\d{2}'],
    ['\\0|\\x00'],
    ['[-a]|[a-]|[\\-]'],
    // A quantified group that holds only an assertion.
    ['(^)?foo'],
    ['(?:^)?cat'],
    ['(?:\\b)+x'],
    ['($){2}'],
    ['(?:$|^)+s'],
    // Hostile to a backtracking engine.
    ['(?:a|aa){4}a*b'],
    ['(?:a|b)*a[ab]{20}'],
    // Word boundaries beside and inside surrogate pairs.
    ['\\B'],
    ['x\\B'],
    ['\\B\\u{1F600}'],
    ['\\u{1F600}\\B'],
    ['\\B\\uDE00'],
    ['.\\B.'],
    ['(?:\\B)+'],
    // Fixed pieces joined by .*, found in order on one line.
    ['Cats.*Text'],
    ['First.*Green'],
    ['^cats.*cats$'],
    ['two.*cats.*cats'],
    ['e.*e.*e.*e'],
    ['line.*separators'],
    ['^Ω.*cat'],
    ['tab.*space$'],
    ['Green.*Text'],
    ['n.*PNG'],
    ['i.*PNG$'],
    ['e.*x.*t'],
    ['a\\s.*b'],
    ['\\S\\s.*b'],
    // Quantifier-free, run as JavaScript reads it.
    ['https?://\\S+'],
    ['\\d{3}-\\d{4}'],
    ['^call \\d'],
    ['[A-Z]{5}'],
    ['x?\\B'],
    ['\\B(?:\\uDE00)?'],
    ['\\B|^'],
    ['\\B\\b'],
  ])('%s', (pattern) => {
    for (const caseSensitive of [true, false]) {
      const native = new RegExp(pattern, caseSensitive ? 'u' : 'iu');
      const rule = compiled(pattern, caseSensitive);
      for (const text of texts) {
        const expected = native.test(text);
        const accepted = ACCEPTED_DIFFERENCES.some(([p, cs, t, js]) => p === pattern && cs === caseSensitive && t === text && js === expected);
        expect([pattern, caseSensitive, text, rule.test(text)]).toEqual([pattern, caseSensitive, text, accepted ? !expected : expected]);
      }
    }
  });

  it.each(ACCEPTED_DIFFERENCES)('%s (case-sensitive: %s) on %j: JavaScript says %s, the filter the other', (pattern, caseSensitive, text, js) => {
    expect(new RegExp(pattern, caseSensitive ? 'u' : 'iu').test(text)).toBe(js);
    expect(compiled(pattern, caseSensitive).test(text)).toBe(!js);
  });
});

describe('the pieces the page\'s RegExp looks for first', () => {
  // Quantifier-free, held by every match in this order; only a text that
  // holds them all goes on to the engine.
  it.each([
    ['\\d{4,}', ['\\d\\d\\d\\d']],
    ['\\bpost(s|ing)?\\b', ['post']],
    ['(?:foo|bar)baz', ['(?:foo|bar)baz']],
    ['the\\s+end$', ['the\\s', 'end$']],
    ['^what', ['^what']],
    ['x\\d{2}y', ['x\\d\\dy']],
    ['(?:a|aa){4}a*b', ['b']],
    ['(?:a|b)*a[ab]{999}', ['a[ab][ab][ab][ab]']],
    ['a{0,15}a*!', ['!']],
    ['(a+)+$', []],
    ['(?:\\0){2}1', ['\\x00\\x001']],
    ['\\0x', ['\\x00x']],
    ['a.*b.*c', ['a', 'b', 'c']],
    ['a.*b.*c.*d.*e', ['a', 'b', 'c', 'd']],
    ['cat|dog', ['(?:cat|dog)']],
    ['cat|do+g', []],
    ['^(^)?foo', ['foo']],
    ['\\B', []],
    ['^', []],
    ['', []],
  ])('%s -> %j', (pattern, pieces) => {
    expect(prefilterPieces(parsePattern(pattern))).toEqual(pieces);
  });
});

describe('patterns the page\'s RegExp answers alone', () => {
  // Without any quantifier (a repeat at either end needs only its least
  // copies, an optional test is a choice): nothing to backtrack over but a few choices.
  it.each([
    ['\\d{4,}', '\\d\\d\\d\\d'],
    ['>>\\d+', '>>\\d'],
    ['[A-Z]{5}', '[A-Z][A-Z][A-Z][A-Z][A-Z]'],
    ['^what', '^what'],
    ['https?://\\S+', 'http(?:s|)://\\S'],
    ['colou?r', 'colo(?:u|)r'],
    ['x*cat', 'cat'],
    ['\\bpost\\b', null],
    ['a.*b', null],
    ['(?:a|b)(?:c|d)(?:e|f)(?:g|h)(?:i|j)', null],
    ['a{9}', null],
    ['(a+)+$', null],
  ])('%s -> %s', (pattern, source) => {
    expect(nativeEquivalent(parsePattern(pattern))).toBe(source);
  });

  it.each([
    ['a.*b.*c', ['a', 'b', 'c']],
    ['^error.*disk full$', ['^error', 'disk full$']],
    ['.*x.*y.*', ['x', 'y']],
    ['a.*b?.*c', null],
    ['a.*(?:b|cd).*e', null],
    ['a.+b', null],
    ['a.*$.*b', null],
    // A piece that may hold a line end: where it ends is not where the first match of it does.
    ['a\\s.*b', null],
    ['a.*[^x]b', null],
  ])('%s as pieces on one line -> %j', (pattern, pieces) => {
    expect(dotChain(parsePattern(pattern))).toEqual(pieces);
  });
});

describe('no pattern JavaScript compiles throws out of the compiler', () => {
  // Once these threw a SyntaxError out of the matcher and onto the error page.
  it.each([
    ['(^)?foo', 'foo', true],
    ['(?:^)?cat', 'a cat', true],
    ['(?:\\b)+x', 'a x', true],
    ['($){2}', 'anything', true],
    ['(?:(?<=a))?b', null, false],
    ['(?:(?=a))*b', null, false],
    ['(?:\\B){0}', 'x', true],
  ])('%s', (pattern, text, matches) => {
    for (const caseSensitive of [true, false]) {
      const rule = compileLinearRegex(pattern, caseSensitive);
      if (text === null) expect(rule).toMatch(/^This pattern cannot be used as a filter: .+\.$/);
      else expect(typeof rule === 'string' ? rule : rule.test(text)).toBe(matches);
    }
  });
});

describe('what a one-pass matcher cannot do is refused with the reason', () => {
  it.each([
    ['(a)\\1', 'backreferences (\\1, \\k<name>) are not supported in filters'],
    ['(?<x>a)\\k<x>', 'backreferences (\\1, \\k<name>) are not supported in filters'],
    ['cat(?=s)', 'lookahead ((?= and (?!) is not supported in filters'],
    ['cat(?!s)', 'lookahead ((?= and (?!) is not supported in filters'],
    ['(?<=dog)s', 'lookbehind ((?<= and (?<!) is not supported in filters'],
    ['(?<!\\$)4', 'lookbehind ((?<= and (?<!) is not supported in filters'],
    ['a{1001}', 'repeat counts over 1000 are not supported in filters'],
    ['\\p{scx=Greek}{3}', 'the property \\p{scx=Greek} is not supported in filters'],
    ['[\\P{Cased_Letter}]', '\\P{Cased_Letter} inside a class is not supported in filters'],
    ['(?:(?:a|b){100}){20}', 'invalid repeat count: `{20}`'],
    ['(?:a|b){999}(?:c|d){999}', 'it is too long once its repeats are written out'],
  ])('%s', (pattern, reason) => {
    for (const caseSensitive of [true, false]) {
      expect(compileLinearRegex(pattern, caseSensitive)).toBe(`This pattern cannot be used as a filter: ${reason}.`);
    }
  });

  it('gives JavaScript\'s own message for a pattern that does not compile at all', () => {
    expect(compileLinearRegex('(unclosed', false)).toMatch(/^Invalid regular expression: .*/);
  });

  it(`takes a program of up to ${MAX_PROGRAM} steps`, () => {
    expect(typeof compileLinearRegex('(?:a|b)*a[ab]{999}', false)).toBe('object');
  });
});

describe('a pattern that backtracks without end on a backtracking engine', () => {
  // Seconds on the page's own RegExp over a thread; here one pass a post.
  const hostile: [string, string, boolean][] = [
    ['(a+)+$', `${'a'.repeat(300)}!`, false],
    ['(a|aa)+b', 'a'.repeat(300), false],
    ['(?:a|aa){4}a*b', 'a'.repeat(300), false],
    ['(?:a|b)*a[ab]{999}', 'ab'.repeat(150), false],
    ['(?:a|b)*a[ab]{999}', 'a'.repeat(1000), true],
    ['a{0,15}a*!', 'a'.repeat(300), false],
    ['a{0,15}a*!', `${'a'.repeat(300)}!`, true],
  ];
  it.each(hostile)('%s on %#', (pattern, text, matches) => {
    for (const caseSensitive of [true, false]) {
      const rule = compiled(pattern, caseSensitive);
      for (let k = 0; k < 3000; k++) if (rule.test(text) !== matches) throw new Error(`${pattern} gave ${!matches}`);
    }
  });
});

describe('texts every match holds', () => {
  // A case-insensitive run stands for the text lower-cased: every character
  // that an ASCII letter or sign matches under "iu" lower-cases as it does,
  // but for the long s, which matches s and is its own lower case.
  it('lower-casing agrees with "iu" case folding on ASCII, s aside, over every code point', () => {
    const ascii = /[\0-\x7f]/iu;
    const breaks: string[] = [];
    for (let cp = 0; cp <= 0x10ffff; cp++) {
      if (cp >= 0xd800 && cp < 0xe000) continue;
      const x = String.fromCodePoint(cp);
      if (!ascii.test(x)) continue;
      for (let c = 0; c < 128; c++) {
        const a = String.fromCharCode(c);
        if (new RegExp(`^\\x${c.toString(16).padStart(2, '0')}$`, 'iu').test(x) && x.toLowerCase() !== a.toLowerCase()) breaks.push(`${a}:U+${cp.toString(16)}`);
      }
    }
    expect(breaks).toEqual(['S:U+17f', 's:U+17f']);
  });

  it.each([
    ['the\\s+end$', true, ['the', 'end']],
    ['https?://\\S+', false, ['http', '://']],
    ['\\bPOST(s|ing)?\\b', false, ['po']],
    ['\\bPOST(s|ing)?\\b', true, ['POST']],
    ['x(?:ab)+cd', false, ['ab', 'cd']],
    ['x(?:ab)*cd', false, ['cd']],
    ['(?:ab|cd)ef', true, ['ef']],
    ['\\u{1F431}\\u{1F436}', true, ['\u{1F431}\u{1F436}']],
    ['ÉTÉ', false, []],
  ])('%s (case-sensitive: %s) -> %j', (pattern, caseSensitive, texts) => {
    expect(requiredTexts(parsePattern(pattern), caseSensitive)).toEqual(texts);
  });

  // Whether an ASCII text can be passed over: the Kelvin sign and the long s
  // take k and s once case is folded; a part that may be left out does not count.
  it.each([
    ['\\p{Script=Han}', false, true],
    ['[^\\0-\\x7f]', true, true],
    ['caf(é|ë)', false, true],
    ['x\\u212A', true, true],
    ['x\\u212A', false, false],
    ['ſ+', false, false],
    ['é|e', false, false],
    ['é?x', true, false],
    ['é*', true, false],
    ['(?:é){2}', true, true],
    ['.', true, false],
  ])('%s (case-sensitive: %s) needs a character past ASCII: %s', (pattern, caseSensitive, needs) => {
    const flags = caseSensitive ? 'u' : 'iu';
    const takesAscii = (src: string) => Array.from({ length: 128 }, (_, c) => String.fromCharCode(c)).some((c) => new RegExp(`^(?:${src})$`, flags).test(c));
    expect(needsPastAscii(parsePattern(pattern), takesAscii)).toBe(needs);
    // The compiled rule says the same, asked of its own engine (a literal one is a substring search, and says nothing).
    const rule = compiled(pattern, caseSensitive);
    if (!rule.literals) expect(rule.pastAscii === true).toBe(needs);
  });
});
