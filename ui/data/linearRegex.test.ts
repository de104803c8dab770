import { describe, expect, it, vi } from 'vitest';
import { toRe2Syntax } from './linearRegex';
import { linearRegexCompiler } from './linearRegexLoader';

const compileLinearRegex = linearRegexCompiler()!;

const texts = [
  'Cats & Dogs\nFirst line\n>Green Text\nAnonymous\nkitten.PNG',
  'tab\there, nbsp\u00a0there and an ideographic\u3000space',
  'line\r\nbreaks\u2028and separators',
  'Ωμέγα and ΣΊΣΥΦΟΣ, \u{1F431} cat, [brackets] and a:colon',
  'price: $40, a\\b and a/b, back\bspace',
  '',
];

describe('a JavaScript pattern keeps its meaning on the linear-time engine', () => {
  // Each pattern is matched against every text, in both case modes, and must
  // agree with JavaScript's own engine.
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
  ])('%s', (pattern) => {
    for (const caseSensitive of [true, false]) {
      const native = new RegExp(pattern, caseSensitive ? 'u' : 'iu');
      const linear = compileLinearRegex(pattern, caseSensitive);
      if (typeof linear === 'string') throw new Error(`${pattern} was refused: ${linear}`);
      for (const text of texts) expect([pattern, caseSensitive, text, linear.test(text)]).toEqual([pattern, caseSensitive, text, native.test(text)]);
    }
  });
});

describe('what the linear-time engine cannot do is refused with the reason', () => {
  it.each([
    ['(a)\\1', 'backreferences (\\1, \\k<name>) are not supported in filters'],
    ['(?<x>a)\\k<x>', 'backreferences (\\1, \\k<name>) are not supported in filters'],
    ['cat(?=s)', 'lookahead ((?= and (?!) is not supported in filters'],
    ['(?<=(dog))s', 'a capturing group inside a lookbehind is not supported in filters'],
    ['a{1001}', 'invalid repeat count: `{1001}`'],
    ['\\p{scx=Greek}', 'invalid character class range: `\\p{scx=Greek}`'],
  ])('%s', (pattern, reason) => {
    expect(compileLinearRegex(pattern, false)).toBe(`This pattern cannot be used as a filter: ${reason}.`);
  });

  it('gives JavaScript\'s own message for a pattern that does not compile at all', () => {
    expect(compileLinearRegex('(unclosed', false)).toMatch(/^Invalid regular expression: .*/);
  });

  it('never runs a user pattern on the backtracking engine', () => {
    const test = vi.spyOn(RegExp.prototype, 'test');
    const exec = vi.spyOn(RegExp.prototype, 'exec');
    const linear = compileLinearRegex('(a+)+$', false);
    expect(typeof linear !== 'string' && linear.test(`${'a'.repeat(40)}!`)).toBe(false);
    expect([test.mock.calls.length, exec.mock.calls.length]).toEqual([0, 0]);
    vi.restoreAllMocks();
  });

  it('rewrites only where the two syntaxes differ', () => {
    expect(toRe2Syntax('cats? (and|or) dogs{2,3}')).toBe('cats? (and|or) dogs{2,3}');
  });
});
