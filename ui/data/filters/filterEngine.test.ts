import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  compiledPatternCache,
  evaluateFilters,
  MAX_COMPILED_PATTERNS,
  filterText,
  filterVerdict,
  ruleMatches,
  validateFilterPattern,
  type FilterRule,
} from './filterEngine';
import type { Post } from '../api';

let seq = 0;
function rule(type: FilterRule['type'], pattern: string, extra: Partial<FilterRule> = {}): FilterRule {
  seq += 1;
  return { id: `r${seq}`, enabled: true, type, action: 'hide', pattern, ...extra };
}

const post: Post = {
  no: 100,
  sub: 'Cats &amp; Dogs',
  com: 'First line<br><span class="quote">&gt;Green Text</span>',
  name: 'Anonymous',
  filename: 'kitten',
  ext: '.PNG',
  id: 'AbCd1234',
  trip: '!!TripCode',
  country: ' de ',
  board_flag: 'KEK',
  md5: 'Zm9vYmFy==',
};
const bare: Post = { no: 1 };
const commentOnly: Post = { no: 2, com: 'Green begins here' };

describe('filterText', () => {
  it.each([
    ['all four parts, one per line', post, 'Cats & Dogs\nFirst line\n>Green Text\nAnonymous\nkitten.PNG'],
    ['empty parts stay as empty lines inside, the ends are trimmed', { no: 3, com: 'x', filename: 'f' }, 'x\n\nf'],
    ['nothing at all', bare, ''],
    ['a reply with a name and no file', { no: 7, com: 'x', name: 'Anon' }, 'x\nAnon'],
    // No-break and ideographic spaces are white space too; a part of white space alone at an end goes with its line break.
    ['white space at the ends, across parts', { no: 4, sub: ' \u00a0', com: ' x ', name: 'Anon \u3000' }, 'x\nAnon'],
    ['white space inside is kept', { no: 5, sub: '\u00a0Cats ', name: ' ', filename: 'f ', ext: '.png\u2028' }, 'Cats \n\n \nf .png'],
    ['one part left, trimmed at both ends', { no: 6, sub: '\t', name: '\u3000Anon\u00a0' }, 'Anon'],
  ])('%s', (_name, p, expected) => {
    expect(filterText(p)).toBe(expected);
  });
});

describe('ruleMatches, by rule type and case mode', () => {
  const cases: [string, FilterRule, Post, boolean][] = [
    ['keyword, other case, case-insensitive by default', rule('keyword', 'CATS & dogs'), post, true],
    ['keyword, other case, case-sensitive', rule('keyword', 'cats', { caseSensitive: true }), post, false],
    ['keyword, exact case, case-sensitive', rule('keyword', 'Cats', { caseSensitive: true }), post, true],
    ['keyword in the file name with its extension', rule('keyword', 'kitten.png'), post, true],
    ['keyword not present', rule('keyword', 'horse'), post, false],
    ['keyword of surrounding blanks is trimmed', rule('keyword', '  anonymous  '), post, true],
    ['regex, case-insensitive by default', rule('regex', 'green\\s+text'), post, true],
    ['regex, case-sensitive', rule('regex', 'green text', { caseSensitive: true }), post, false],
    ['regex caret anchors at the subject, not at a comment line', rule('regex', '^First'), post, false],
    ['regex caret anchors at the start of the whole text', rule('regex', '^cats'), post, true],
    ['regex caret reaches the comment when there is no subject', rule('regex', '^Green'), commentOnly, true],
    ['regex dollar anchors at the end of the whole text', rule('regex', 'PNG$', { caseSensitive: true }), post, true],
    ['regex matching the empty text matches a post with no text', rule('regex', '.*'), bare, true],
    ['regex with Unicode semantics', rule('regex', '^\\u{1F431}'), { no: 4, sub: '\u{1F431} cat' }, true],
    ['regex that does not compile', rule('regex', '(unclosed'), post, false],
    ['userId differs only in case', rule('userId', 'abcd1234'), post, true],
    ['userId ignores case sensitivity', rule('userId', 'ABCD1234', { caseSensitive: true }), post, true],
    ['userId is a whole-ID match', rule('userId', 'AbCd'), post, false],
    ['userId on a post without an ID', rule('userId', 'AbCd1234'), bare, false],
    ['tripcode part, other case', rule('tripcode', 'tripcode'), post, true],
    ['tripcode, case-sensitive', rule('tripcode', 'tripcode', { caseSensitive: true }), post, false],
    ['tripcode on a post without one', rule('tripcode', 'trip'), bare, false],
    ['country code in lower case against a padded country', rule('country', 'de'), post, true],
    ['country code against the board flag', rule('country', 'kek'), post, true],
    ['country is a whole-code match', rule('country', 'K'), post, false],
    ['country on a post with neither field', rule('country', 'DE'), bare, false],
    ['imageHash, exact', rule('imageHash', 'Zm9vYmFy=='), post, true],
    ['imageHash, other case', rule('imageHash', 'zm9vymfy=='), post, false],
    ['imageHash on a post without a file', rule('imageHash', 'Zm9vYmFy=='), bare, false],
    ['unknown type', rule('nonsense' as FilterRule['type'], 'cats'), post, false],
    ['disabled rule', rule('keyword', 'cats', { enabled: false }), post, false],
    ['pattern of blanks', rule('regex', '   '), post, false],
    ['pattern missing (a foreign sync pack)', { ...rule('keyword', ''), pattern: undefined as unknown as string }, post, false],
  ];
  it.each(cases)('%s', (_name, r, p, expected) => {
    expect(ruleMatches(p, r)).toBe(expected);
  });
});

describe('evaluateFilters', () => {
  afterEach(() => vi.restoreAllMocks());

  it('lists every matching rule in list order, split by action', () => {
    const highlight = rule('userId', 'abcd1234', { action: 'highlight' });
    const hide = rule('keyword', 'dogs');
    const other = rule('country', 'de', { action: 'mark' as FilterRule['action'] });
    const miss = rule('keyword', 'zebra', { action: 'highlight' });
    const result = evaluateFilters(post, [highlight, miss, hide, other]);
    expect(result).toEqual({
      hide: true,
      highlight: true,
      matches: [highlight, hide, other],
      hideMatches: [hide],
      highlightMatches: [highlight],
    });
    expect(filterVerdict(post, [highlight, miss, hide, other])).toEqual({ hide: true, highlight: true });
  });

  it.each([
    ['hide only', [rule('keyword', 'cats')], { hide: true, highlight: false }],
    ['highlight only', [rule('keyword', 'cats', { action: 'highlight' })], { hide: false, highlight: true }],
    ['nothing matches', [rule('keyword', 'zebra')], { hide: false, highlight: false }],
    ['no rules', [], { hide: false, highlight: false }],
  ])('verdict: %s', (_name, rules, verdict) => {
    expect(filterVerdict(post, rules)).toEqual(verdict);
    expect(evaluateFilters(post, rules)).toMatchObject(verdict);
  });

  it('compiles an expression once per rule, pattern and case mode, and runs it once per post', () => {
    // No run of literal characters, so no required text lets a post skip the test.
    const r = rule('regex', 'g.e+n');
    const rules = [r, rule('keyword', 'x')];
    const sizeBefore = compiledPatternCache.size;
    const posts = Array.from({ length: 20 }, (_, i) => ({ no: i, com: i % 2 ? 'green' : 'blue' }));
    evaluateFilters(posts[0], rules);
    expect(compiledPatternCache.size).toBe(sizeBefore + 1);
    const test = vi.spyOn(compiledPatternCache.get(`${r.id}:g.e+n:ci`)!, 'test');
    for (const p of posts.slice(1)) evaluateFilters(p, rules);
    for (const p of posts) filterVerdict(p, [...rules]);
    expect(compiledPatternCache.size).toBe(sizeBefore + 1);
    expect(test).toHaveBeenCalledTimes(39);
    expect(ruleMatches(posts[1], { ...r, caseSensitive: true })).toBe(true);
    expect(compiledPatternCache.size).toBe(sizeBefore + 2);
  });

  it('keeps at most a bounded number of compiled expressions, the latest used', () => {
    const kept = rule('regex', 'kept\\d');
    ruleMatches(post, kept);
    for (let k = 0; k < MAX_COMPILED_PATTERNS * 3; k++) {
      ruleMatches(post, rule('regex', `distinct${k}\\d`));
      if (k % 64 === 0) ruleMatches(post, kept);
    }
    expect(compiledPatternCache.size).toBe(MAX_COMPILED_PATTERNS);
    // Used lately: kept.
    expect(compiledPatternCache.has(`${kept.id}:kept\\d:ci`)).toBe(true);
    for (let k = 0; k < MAX_COMPILED_PATTERNS; k++) ruleMatches(post, rule('regex', `later${k}\\d`));
    expect(compiledPatternCache.size).toBe(MAX_COMPILED_PATTERNS);
    expect(compiledPatternCache.has(`${kept.id}:kept\\d:ci`)).toBe(false);
  });

  it('an edited pattern takes effect at once, under a new cache entry', () => {
    const r = rule('regex', 'cats');
    expect(ruleMatches(post, r)).toBe(true);
    expect(ruleMatches(post, { ...r, pattern: 'zebra' })).toBe(false);
    expect([...compiledPatternCache.keys()].filter((k) => k.startsWith(`${r.id}:`))).toEqual([
      `${r.id}:cats:ci`,
      `${r.id}:zebra:ci`,
    ]);
  });

  it('hands the same frozen evaluation to posts that match the same rules of one list', () => {
    const rules = [rule('keyword', 'cats', { action: 'highlight' }), rule('keyword', 'dogs'), rule('userId', 'abcd1234')];
    const [a, b, c, d] = ['cats', 'more cats', 'cats and dogs', 'birds'].map((com, no) => evaluateFilters({ no, com }, rules));
    expect(b).toBe(a);
    expect(c).not.toBe(a);
    expect(c.matches).toEqual([rules[0], rules[1]]);
    expect(evaluateFilters({ no: 9, com: 'dogs, cats' }, rules)).toBe(c);
    expect(d).toEqual({ hide: false, highlight: false, matches: [], hideMatches: [], highlightMatches: [] });
    expect(Object.isFrozen(a) && Object.isFrozen(a.matches) && Object.isFrozen(a.highlightMatches)).toBe(true);
    // Another list, even of the same rules, has evaluations of its own.
    expect(evaluateFilters({ no: 1, com: 'cats' }, [...rules])).not.toBe(a);
  });

  it('past the evaluations one list keeps, still lists every match', () => {
    // 2^13 sets of matching rules, more than a list keeps.
    const words = Array.from({ length: 13 }, (_, k) => `w${String.fromCharCode(97 + k)}x`);
    const rules = words.map((w, k) => rule('keyword', w, { action: k % 2 ? 'hide' : 'highlight' }));
    for (let set = 0; set < 1 << words.length; set++) {
      const com = words.filter((_, k) => set & (1 << k)).join(' ');
      const evaluation = evaluateFilters({ no: set, com }, rules);
      const expected = rules.filter((_, k) => set & (1 << k));
      if (evaluation.matches.length !== expected.length || evaluation.matches.some((r, i) => r !== expected[i])) {
        expect([set, evaluation.matches.map((r) => r.pattern)]).toEqual([set, expected.map((r) => r.pattern)]);
      }
      expect(evaluation.hide).toBe(expected.some((r) => r.action === 'hide'));
    }
  });

  it('an invalid expression matches nothing and changes nothing else in the verdict', () => {
    const broken = rule('regex', '(unclosed');
    const good = rule('keyword', 'cats', { action: 'highlight' });
    expect(evaluateFilters(post, [broken, good])).toEqual({
      hide: false,
      highlight: true,
      matches: [good],
      hideMatches: [],
      highlightMatches: [good],
    });
  });
});

describe('every rule type at once, found by look-ups, the needle pass and tests of their own', () => {
  const mark = 'mark' as FilterRule['action'];
  const rules: FilterRule[] = [
    rule('userId', 'abcd1234', { action: 'highlight' }),
    rule('userId', 'ABCD1234'),
    rule('country', 'kek', { action: mark }),
    rule('country', 'de', { action: 'highlight' }),
    rule('imageHash', 'Zm9vYmFy=='),
    rule('tripcode', 'tripcode', { action: 'highlight' }),
    rule('keyword', 'green'),
    rule('keyword', 'Green', { caseSensitive: true, action: mark }),
    rule('regex', 'first\\s+line', { action: 'highlight' }),
    rule('regex', '(?:Cats|Dogs) &', { caseSensitive: true }),
    rule('keyword', 'absent'),
    rule('userId', 'nobody'),
  ];
  const posts: [string, Post, string[]][] = [
    ['all of them but the absent ones', post, rules.slice(0, 10).map((r) => r.id)],
    ['none', bare, []],
    ['a poster ID and a flag only', { no: 5, id: 'ABCD1234', board_flag: 'kek' }, [rules[0].id, rules[1].id, rules[2].id]],
    ['a text only', commentOnly, [rules[6].id, rules[7].id]],
    ['a highlight only', { no: 6, trip: '!TRIPCODE' }, [rules[5].id]],
  ];
  it.each(posts)('%s: the matches in list order, and a verdict that agrees', (_name, p, ids) => {
    const evaluation = evaluateFilters(p, rules);
    expect(evaluation.matches.map((r) => r.id)).toEqual(ids);
    expect(evaluation.hideMatches.every((r) => r.action === 'hide')).toBe(true);
    expect(filterVerdict(p, rules)).toEqual({ hide: evaluation.hide, highlight: evaluation.highlight });
    expect(rules.filter((r) => ruleMatches(p, r)).map((r) => r.id)).toEqual(ids);
  });
});

describe('a pattern that backtracks without end on a backtracking engine', () => {
  // (a+)+$ on 34 letters and a mark: about 2^34 steps for a backtracking
  // engine (minutes); one pass here.
  const comment = `${'a'.repeat(34)}!`;
  const posts: Post[] = Array.from({ length: 3000 }, (_, no) => ({ no, com: comment }));

  it('is matched in one pass over each post, over a whole thread', { timeout: 5000 }, () => {
    const rules = [rule('regex', '(a+)+$'), rule('regex', '(a|a)+$'), rule('regex', '(a|aa)+b', { action: 'highlight' })];
    expect(posts.map((p) => filterVerdict(p, rules)).filter((v) => v.hide || v.highlight)).toEqual([]);
    expect(ruleMatches({ no: 1, com: 'a'.repeat(34) }, rules[0])).toBe(true);
  });
});

describe('a NUL needle beside folded keywords', () => {
  // The needle pass once read every character as NUL once NUL was a needle
  // beside a case-insensitive one: the NUL rule hid every post.
  const nul = (pattern: string, caseSensitive: boolean) => rule('regex', pattern, { caseSensitive });
  it.each([
    ['\\0', true],
    ['\\x00', true],
    ['\\0', false],
    ['a\\0', true],
  ])('%s (case-sensitive: %s)', (pattern, caseSensitive) => {
    const rules = [rule('keyword', 'zebra', { id: 'kw' }), nul(pattern, caseSensitive), rule('keyword', 'Dogs', { id: 'cs', caseSensitive: true })];
    const plain: Post = { no: 5, com: 'an ordinary post about cats and dogs, long enough to be read as two halves side by side' };
    expect(evaluateFilters(plain, rules).matches).toEqual([]);
    expect(evaluateFilters({ no: 6, com: 'a zebra' }, rules).matches.map((r) => r.id)).toEqual(['kw']);
    const withNul: Post = { no: 7, com: `a\u0000 and Dogs ${'x'.repeat(70)}` };
    expect(evaluateFilters(withNul, rules).matches.map((r) => r.id)).toEqual([rules[1].id, 'cs']);
  });
});

describe('validateFilterPattern', () => {
  it.each([
    ['regex', '(unclosed', /^Invalid regular expression: .*/],
    ['regex', 'a{2,1}', /^Invalid regular expression: .*/],
    ['regex', '(a)\\1', /^This pattern cannot be used as a filter: backreferences .*/],
    ['regex', 'cat(?!s)', /^This pattern cannot be used as a filter: lookahead .*/],
    ['regex', '(a+)+$', null],
    ['regex', '(?<=dog )cats', /^This pattern cannot be used as a filter: lookbehind .*/],
    ['regex', '(^)?foo', null],
    ['regex', '(?:a|aa){4}a*b', null],
    ['regex', '\\p{Letter}+', null],
    ['regex', '  ^cats$  ', null],
    ['keyword', '(unclosed', null],
    ['userId', '[', null],
  ])('%s %j -> %s', (type, pattern, expected) => {
    const error = validateFilterPattern(type, pattern);
    if (expected === null) expect(error).toBeNull();
    else expect(error).toMatch(expected);
  });
});

describe('keyword and regex rules judged together agree with String.includes and RegExp', () => {
  // Patterns whose literal runs go into the needle sets, beside ones that run
  // on their own; case-insensitive runs meet the long s, the Kelvin sign,
  // dotted and dotless i and the final sigma.
  const keywords: [string, boolean][] = [
    ['post', false], ['POST', true], ['İstanbul', false], ['ΟΔΟΣ', false], ['straße', false], ['\u{1F431}', false],
    ['kelvin', false], ['>>', true], ['e', false],
  ];
  const expressions: [string, boolean][] = [
    ['\\bpost(s|ing)?\\b', false], ['\\bpost(s|ing)?\\b', true], ['kelvin\\d', false], ['^what is', false],
    ['https?://\\S+', false], ['the\\s+end$', true], ['(?:foo|bar)baz', true], ['(?:foo|bar)baz', false],
    ['x(?:ab)+cd', false],
    ['x(?:ab)*cd', false], ['a(?:bc|de)f', false], ['(?:dog )cats', false], ['(?:)', true], ['istanbul', false],
    ['ab*c', true], ['\\u{1F431}\\u{1F436}', true], ['ΣΑ', false], ['.*', false],
    ['\\p{Script=Greek}', false], ['\\u212A\\w', false], ['ſt', false],
  ];
  let n = 0;
  const rules: FilterRule[] = [
    ...keywords.map(([pattern, caseSensitive]) => rule('keyword', pattern, { id: `kw${n++}`, caseSensitive })),
    ...expressions.map(([pattern, caseSensitive]) => rule('regex', pattern, { id: `re${n++}`, caseSensitive })),
  ];
  const texts = [
    'a post about posting', 'a POST', 'poſt', 'POſTING', '\u212Aelvin1', 'KELVIN2', 'what is this', 'What is', 'see HTTP://x.y',
    'httpſ://x', 'to the   end', 'the end.', 'FOOBAZ', 'barbaz', 'xababcd', 'xABcd',
    'xcd', 'abf adef', 'dog cats', 'DOG CATS',
    'İSTANBUL', 'Istanbul', 'ıstanbul', 'ΟΔΟΣ ΠΑΝΩ', 'σα',
    'ςα', 'STRASSE', 'ac abbbc', '\u{1F431}\u{1F436}', '\uD83D\uDC31', '>>12', '',
  ];
  it.each(texts)('%j', (com) => {
    const p: Post = { no: 9, com };
    const t = filterText(p);
    const expectedIds = rules
      .filter((r) => {
        const cs = r.caseSensitive === true;
        if (r.type === 'keyword') return cs ? t.includes(r.pattern) : t.toLowerCase().includes(r.pattern.toLowerCase());
        return new RegExp(r.pattern, cs ? 'u' : 'iu').test(t);
      })
      .map((r) => r.id);
    expect(evaluateFilters(p, rules).matches.map((r) => r.id)).toEqual(expectedIds);
    expect(rules.filter((r) => ruleMatches(p, r)).map((r) => r.id)).toEqual(expectedIds);
  });
});
