import { describe, expect, it, vi } from 'vitest';
import { chooseStrategy, compileWith, type Strategy } from './linearRegex';
import { linearWork } from './linearRegexEngine';
import { linearRegexCompiler } from './linearRegexLoader';
import { needsPastAscii, parsePattern, requiredTexts, writtenOutSource } from './linearRegexSyntax';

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
  '',
];

/** Every way a pattern may run: the linear matcher always, the others where the pattern allows them. */
function strategies(pattern: string, caseSensitive: boolean): Strategy[] {
  const chosen = chooseStrategy(parsePattern(pattern), caseSensitive);
  return chosen === 'linear' ? ['linear'] : ['linear', chosen];
}

describe('a JavaScript pattern keeps its meaning whichever way it runs', () => {
  // Each pattern is matched against every text, in both case modes, on every
  // way it may run, and must agree with JavaScript's own engine.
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
    ['\\p{Emoji}'],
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
    ['(?<=dog)s'],
    ['(?<!\\$)4'],
    ['σίσυφος'],
    ['(?:ab|cd){2,}'],
    ['.*'],
    // Once refused or changed by the earlier engine, now as JavaScript reads them.
    ['\\p{scx=Greek}{3}'],
    ['\\bstraße\\b'],
    ['\\w\\w\\w\\w\\w\\w \\w'],
    ['k\\b'],
    ['a{1000}'],
    // At the border of what runs on the page's RegExp.
    ['cats'],
    ['(?:Cats|Dogs) &'],
    ['colou?r|an?'],
    ['lone \\ud800'],
    ['\\ud83d'],
    ['\\d+x'],
    ['a{0,15}a*!'],
    ['a{0,16}a*!'],
    ['a*a*!'],
    ['(a+)+$'],
    ['(a|a)+$'],
    ['(a|aa)+b'],
    ['(?:a?){30}a{30}'],
    ['(?:a*b){2}'],
    ['a.*b.*c'],
    ['(?<=(?<!b)a+)!'],
    ['^(?:x|)$'],
    ['\\B\\w+\\B'],
    // Counted repeats of one character, which run written out.
    ['\\d{4,}'],
    ['\\d{3}-\\d{4}'],
    ['[a-z]{2,5}\\d'],
    ['(?:x|\\w{3})\\d{2}$'],
    ['(?<=\\d{2}):\\d{2}'],
    ['(?<!\\d{2})\\d{2}\\b'],
    ['^\\S{2}|\\p{Lu}{2,}'],
    ['(?:\\0){2}1|\\d{2}'],
  ])('%s', (pattern) => {
    for (const caseSensitive of [true, false]) {
      const native = new RegExp(pattern, caseSensitive ? 'u' : 'iu');
      for (const strategy of strategies(pattern, caseSensitive)) {
        const compiled = compileWith(pattern, caseSensitive, strategy);
        // Twice over: the second time through, the linear matcher reads what it learned the first.
        for (const text of [...texts, ...texts]) {
          expect([pattern, caseSensitive, strategy, text, compiled.test(text)]).toEqual([pattern, caseSensitive, strategy, text, native.test(text)]);
        }
      }
    }
  });
});

describe('the source the page\'s RegExp runs', () => {
  it.each([
    ['\\d{4,}', '\\d\\d\\d\\d+'],
    ['[a-z]{2,5}!', '[a-z][a-z][a-z]{0,3}!'],
    ['x(?:ab|\\s{3})$', 'x(?:ab|\\s\\s\\s)$'],
    ['(?<!\\d{2})y', '(?<!\\d\\d)y'],
    ['(a|b)+c{2}\\b', '(?:a|b)+cc\\b'],
    ['(?:\\0){2}1', '\\x00\\x001'],
    // Nothing to write out, or too long: the pattern's own source stands.
    ['\\d+x{1,3}', null],
    ['a{9}', null],
    ['(?:ab){2}', null],
  ])('%s', (pattern, source) => {
    expect(writtenOutSource(parsePattern(pattern))).toBe(source);
  });
});

describe('which patterns run on the page\'s backtracking RegExp', () => {
  // Native: at most one unbounded repeat of one character on any path, a
  // small number of choices besides. Linear: all others.
  it.each([
    ['\\bpost(s|ing)?\\b', 'native'],
    ['https?://\\S+', 'native'],
    ['\\d{4,}', 'native'],
    ['a{0,15}x*', 'native'],
    ['(?:a|b)(?:c|d)(?:e|f)(?:g|h)', 'native'],
    ['a{0,16}x*', 'linear'],
    ['a*b*', 'linear'],
    ['a.*b.*c', 'linear'],
    ['(?:a*b){2}', 'linear'],
    ['(a+)+$', 'linear'],
    ['(a|a)+$', 'linear'],
    ['(a|aa)+b', 'linear'],
    ['(?:ab)*', 'linear'],
    ['(?:a|b)*', 'linear'],
    ['(?:a?){30}a{30}', 'linear'],
    ['(?:a|b|c){6}', 'linear'],
    ['(?<=dog)s', 'linear'],
  ])('%s -> %s', (pattern, expected) => {
    expect(chooseStrategy(parsePattern(pattern), false)).toBe(expected);
  });

  it.each([
    ['cats', true, 'literal'],
    ['(?:foo|bar)baz', true, 'literal'],
    ['colou?r', true, 'literal'],
    ['cats', false, 'native'],
    ['c.ts', true, 'native'],
  ])('%s, case-sensitive %s -> %s', (pattern, caseSensitive, expected) => {
    expect(chooseStrategy(parsePattern(pattern), caseSensitive)).toBe(expected);
  });
});

describe('what a one-pass matcher cannot do is refused with the reason', () => {
  it.each([
    ['(a)\\1', 'backreferences (\\1, \\k<name>) are not supported in filters'],
    ['(?<x>a)\\k<x>', 'backreferences (\\1, \\k<name>) are not supported in filters'],
    ['cat(?=s)', 'lookahead ((?= and (?!) is not supported in filters'],
    ['cat(?!s)', 'lookahead ((?= and (?!) is not supported in filters'],
    ['a{1001}', 'repeat counts over 1000 are not supported in filters'],
    ['(?:(?:a|b){1000}){30}', 'it is too long once its repeats are written out'],
  ])('%s', (pattern, reason) => {
    for (const caseSensitive of [true, false]) {
      expect(compileLinearRegex(pattern, caseSensitive)).toBe(`This pattern cannot be used as a filter: ${reason}.`);
    }
  });

  it('gives JavaScript\'s own message for a pattern that does not compile at all', () => {
    expect(compileLinearRegex('(unclosed', false)).toMatch(/^Invalid regular expression: .*/);
  });
});

describe('a pattern that backtracks without end on a backtracking engine', () => {
  // About 2^34 steps each for a backtracking engine on 34 letters and a mark.
  const hostile = ['(a+)+$', '(a|a)+$', '(a|aa)+b', '(?<=a)(a+)+$', '(?:a|b|aa)*(?:a|b){20}c'];
  const comment = `${'a'.repeat(34)}!`;

  it.each(hostile)('%s is read in a bounded number of steps, on one character at a time', (pattern) => {
    const compiled = compileLinearRegex(pattern, false);
    if (typeof compiled === 'string') throw new Error(compiled);
    expect(chooseStrategy(parsePattern(pattern), false)).toBe('linear');
    const test = vi.spyOn(RegExp.prototype, 'test');
    const exec = vi.spyOn(RegExp.prototype, 'exec');
    const before = linearWork.steps;
    let matched = 0;
    for (let k = 0; k < 3000; k++) if (compiled.test(comment)) matched += 1;
    const steps = linearWork.steps - before;
    expect(matched).toBe(0);
    // A backtracking engine takes billions; here a few steps per character.
    expect(steps).toBeLessThan(3000 * (comment.length + 1) * 20);
    // The page's RegExp only ever sees one character (a character test) or
    // is searching for the first character of a match.
    const seen = [...test.mock.calls, ...exec.mock.calls].map(([text]) => String(text));
    expect(seen.filter((text) => [...text].length !== 1 && text !== comment)).toEqual([]);
    vi.restoreAllMocks();
    expect(compiled.test('a'.repeat(34))).toBe(pattern !== '(a|aa)+b' && !pattern.endsWith('c'));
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
    ['(?<=é)x', true, false],
    ['.', true, false],
  ])('%s (case-sensitive: %s) needs a character past ASCII: %s', (pattern, caseSensitive, needs) => {
    expect(needsPastAscii(parsePattern(pattern), caseSensitive)).toBe(needs);
  });
});
