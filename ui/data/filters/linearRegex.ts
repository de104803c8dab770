// Users' regular expressions, matched so that no pattern can stall the page:
// a pattern such as (a+)+$ costs one pass over a post like any other.
//
// The pattern (JavaScript's syntax with the "u" flag) is read into a tree and
// run the cheapest way that is safe for it:
// - literal: a case-sensitive pattern that stands for a few fixed texts
//   (cat, cats?, (?:foo|bar)baz) is a substring search;
// - native: a pattern whose worst case on the page's backtracking RegExp is
//   at most quadratic in the text (linearRegexSyntax.ts argues the bound)
//   runs there, as JavaScript reads it (short counted repeats of one
//   character written out, which that RegExp runs faster);
// - linear: every other one runs on the linear-time matcher of
//   linearRegexEngine.ts, which answers each character test with the page's
//   RegExp, so both agree on every class, property and case folding.
// What a one-pass matcher cannot do is refused with a message, whichever way
// the pattern would run: backreferences and lookahead. Repeat counts over
// 1000 are refused too, and so is a pattern too long once its counted
// repeats are written out.
//
// This module is loaded on demand; linearRegexLoader.ts hands its compiler to
// the filter engine.
import { LinearMatcher } from './linearRegexEngine';
import { literalTexts, needsPastAscii, parsePattern, Refused, requiredTexts, safeForBacktracking, writtenOutSource, type Node } from './linearRegexSyntax';

export type Strategy = 'literal' | 'native' | 'linear';

interface Matcher {
  test(text: string): boolean;
  /** The texts of a literal pattern, for whoever searches for many at once. */
  readonly literals?: readonly string[];
  /** Texts every match holds (lower-cased, and held by the lower-cased text, for a case-insensitive pattern). */
  readonly required?: readonly string[];
  /** True when every match holds a character past ASCII. */
  readonly pastAscii?: boolean;
}

/** The cheapest safe way to run the pattern's tree. */
export function chooseStrategy(tree: Node, caseSensitive: boolean): Strategy {
  if (caseSensitive && literalTexts(tree)) return 'literal';
  return safeForBacktracking(tree) ? 'native' : 'linear';
}

/** The pattern on the page's RegExp, from the tree written out where that is faster. */
function nativeRegExp(pattern: string, tree: Node, flags: string): RegExp {
  const written = writtenOutSource(tree);
  if (written !== null) {
    try {
      return new RegExp(written, flags);
    } catch {
      // Only a faster way to the same pattern: its own source stands.
    }
  }
  return new RegExp(pattern, flags);
}

function build(pattern: string, tree: Node, caseSensitive: boolean, strategy: Strategy): Matcher {
  if (strategy === 'literal') {
    const texts = literalTexts(tree)!;
    if (texts.length === 1) {
      const [needle] = texts;
      return { test: (text) => text.includes(needle), literals: texts };
    }
    return { test: (text) => texts.some((needle) => text.includes(needle)), literals: texts };
  }
  if (strategy === 'native') {
    // ^ and $ anchor at the ends of the whole text (no multi-line mode), and
    // without the g flag a test keeps no state between posts.
    const re = nativeRegExp(pattern, tree, caseSensitive ? 'u' : 'iu');
    return { test: (text) => re.test(text) };
  }
  const matcher = new LinearMatcher(tree, caseSensitive);
  return { test: (text) => matcher.test(text) };
}

/**
 * The pattern run a given way, for a pattern JavaScript compiles with the
 * "u" flag; the chosen way when none is given. Throws Refused.
 */
export function compileWith(pattern: string, caseSensitive: boolean, strategy?: Strategy): Matcher {
  const tree = parsePattern(pattern);
  return build(pattern, tree, caseSensitive, strategy ?? chooseStrategy(tree, caseSensitive));
}

/**
 * The compiled rule, or the message that says why the pattern cannot be a
 * filter, for a pattern that JavaScript compiles with the "u" flag.
 */
export function compileLinearRegex(pattern: string, caseSensitive: boolean): Matcher | string {
  try {
    const tree = parsePattern(pattern);
    const strategy = chooseStrategy(tree, caseSensitive);
    // The linear matcher is built for every pattern, so that what is refused
    // does not depend on the case mode or on the way it runs.
    const linear = build(pattern, tree, caseSensitive, 'linear');
    const matcher = strategy === 'linear' ? linear : build(pattern, tree, caseSensitive, strategy);
    if (strategy === 'literal') return matcher;
    const required = requiredTexts(tree, caseSensitive);
    const pastAscii = needsPastAscii(tree, caseSensitive);
    if (required.length === 0 && !pastAscii) return matcher;
    return { test: matcher.test, ...(required.length > 0 && { required }), ...(pastAscii && { pastAscii }) };
  } catch (error) {
    if (error instanceof Refused) return `This pattern cannot be used as a filter: ${error.message}.`;
    throw error;
  }
}
