// The filter engine: pure functions that judge one post against the rule
// list. A rule list is treated as a value (the store replaces it whole on
// every change), so its preparation (trimmed and folded patterns, compiled
// expressions) is done once per list and reused for every post. For one post
// the filter text and its lower-cased form are built at most once, and each
// rule's test, its compiled expression included, runs at most once.
import type { Post } from './imageboardTypes';
import { javascriptSyntaxError, linearRegexCompiler, type LinearRegex } from './linearRegexLoader';
import { decodeEntities, htmlToText } from './textUtils';

export type FilterType = 'keyword' | 'regex' | 'userId' | 'tripcode' | 'country' | 'imageHash';
export type FilterAction = 'hide' | 'highlight';

export const FILTER_TYPES: readonly FilterType[] = ['keyword', 'regex', 'userId', 'tripcode', 'country', 'imageHash'];

export interface FilterRule {
  id: string;
  enabled: boolean;
  type: FilterType;
  action: FilterAction;
  pattern: string;
  /** Absent means false; read by keyword, regex and tripcode rules only. */
  caseSensitive?: boolean;
}

export interface FilterEvaluation {
  hide: boolean;
  highlight: boolean;
  matches: FilterRule[];
  hideMatches: FilterRule[];
  highlightMatches: FilterRule[];
}

export interface FilterVerdict {
  hide: boolean;
  highlight: boolean;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** What keyword and regex rules examine: subject, comment, name and file name, one per line. */
export function filterText(post: Post): string {
  const subject = decodeEntities(text(post.sub));
  const comment = htmlToText(text(post.com));
  const name = text(post.name);
  const file = text(post.filename) ? text(post.filename) + text(post.ext) : '';
  return `${subject}\n${comment}\n${name}\n${file}`.trim();
}

// ---- compiled expressions ----------------------------------------------
// A user's pattern is compiled by linearRegex.ts, which runs it on the page's
// RegExp only where no text can make that slow, and otherwise on a
// linear-time matcher: a rule like (a+)+$ cannot stall the page.

/** Stands for a pattern that does not compile or that filters cannot use. */
const DOES_NOT_COMPILE = null;

/** Every expression compiled this run, by rule id, pattern as stored and case mode; never cleared. */
export const compiledPatternCache = new Map<string, LinearRegex | typeof DOES_NOT_COMPILE>();

/** The compiled expression, the mark, or undefined while the engine is still on its way. */
function compiledPattern(rule: FilterRule, pattern: string, cs: boolean): LinearRegex | null | undefined {
  const key = `${rule.id}:${rule.pattern}:${cs ? 'cs' : 'ci'}`;
  const known = compiledPatternCache.get(key);
  if (known !== undefined) return known;
  const compile = linearRegexCompiler();
  if (!compile) return undefined;
  // ^ and $ anchor at the ends of the whole text (no multi-line mode), and a
  // test keeps no state between posts.
  const compiled = compile(pattern, cs);
  const value = typeof compiled === 'string' ? DOES_NOT_COMPILE : compiled;
  compiledPatternCache.set(key, value);
  return value;
}

/**
 * Why a pattern cannot make a working rule of this type, or null when it
 * can. Only regular expressions can be wrong: one that does not compile
 * would never match, and one the linear-time engine refuses (a backreference,
 * a lookahead) could not run safely. Until that engine has arrived only the
 * syntax is checked; the views that take patterns load it first.
 */
export function validateFilterPattern(type: string, pattern: string | undefined): string | null {
  if (type !== 'regex') return null;
  const p = (pattern ?? '').trim();
  const compile = linearRegexCompiler();
  if (!compile) return javascriptSyntaxError(p);
  // The case flag does not change what compiles.
  const compiled = compile(p, false);
  return typeof compiled === 'string' ? compiled : null;
}

// ---- preparation -----------------------------------------------------------

/** One post under examination; its texts and folded fields are built on first use. */
class Subject {
  private built: string | null = null;
  private lower: string | null = null;
  private lowerId: string | null = null;
  private lowerTrip: string | null = null;
  private upperCountry: string | null = null;
  private upperFlag: string | null = null;
  constructor(readonly post: Post) {}
  text(): string {
    return (this.built ??= filterText(this.post));
  }
  lowerText(): string {
    return (this.lower ??= this.text().toLowerCase());
  }
  id(): string {
    return (this.lowerId ??= text(this.post.id).toLowerCase());
  }
  trip(): string {
    return text(this.post.trip);
  }
  foldedTrip(): string {
    return (this.lowerTrip ??= this.trip().toLowerCase());
  }
  country(): string {
    return (this.upperCountry ??= text(this.post.country).trim().toUpperCase());
  }
  flag(): string {
    return (this.upperFlag ??= text(this.post.board_flag).trim().toUpperCase());
  }
}

type Test = (subject: Subject) => boolean;

interface PreparedRule {
  rule: FilterRule;
  test: Test;
}

const never: Test = () => false;

function prepareTest(rule: FilterRule, p: string): Test {
  const cs = rule.caseSensitive === true;
  switch (rule.type) {
    case 'keyword': {
      if (cs) return (s) => s.text().includes(p);
      const needle = p.toLowerCase();
      return (s) => s.lowerText().includes(needle);
    }
    case 'regex': {
      const expression = compiledPattern(rule, p, cs);
      if (expression === DOES_NOT_COMPILE) return never;
      if (expression) return (s) => expression.test(s.text());
      // The engine is on its way: until it is here the rule matches nothing,
      // and the filter store hands out its list anew once it has come.
      let late: LinearRegex | null | undefined;
      return (s) => {
        if (late === undefined) late = compiledPattern(rule, p, cs);
        return late ? late.test(s.text()) : false;
      };
    }
    case 'userId': {
      const needle = p.toLowerCase();
      return (s) => s.id() === needle;
    }
    case 'tripcode': {
      if (cs) return (s) => s.trip().includes(p);
      const needle = p.toLowerCase();
      return (s) => s.foldedTrip().includes(needle);
    }
    case 'country': {
      const code = p.toUpperCase();
      return (s) => s.country() === code || s.flag() === code;
    }
    case 'imageHash':
      return ({ post }) => {
        const md5 = text(post.md5);
        return md5 !== '' && md5 === p;
      };
    default:
      return never;
  }
}

/** The rule's test, or null for a rule that never counts (disabled or blank). */
function prepareRule(rule: FilterRule): PreparedRule | null {
  if (rule.enabled !== true) return null;
  const p = text(rule.pattern).trim();
  if (p === '') return null;
  return { rule, test: prepareTest(rule, p) };
}

const preparedLists = new WeakMap<readonly FilterRule[], PreparedRule[]>();

function prepareList(rules: readonly FilterRule[]): PreparedRule[] {
  let prepared = preparedLists.get(rules);
  if (!prepared) {
    prepared = [];
    for (const rule of rules) {
      const one = prepareRule(rule);
      if (one) prepared.push(one);
    }
    preparedLists.set(rules, prepared);
  }
  return prepared;
}

// ---- the engine --------------------------------------------------------------

/** Whether one rule matches one post. */
export function ruleMatches(post: Post, rule: FilterRule): boolean {
  const prepared = prepareRule(rule);
  return prepared !== null && prepared.test(new Subject(post));
}

/** The verdict on one post: every matching rule, in list order, and what they ask for. */
export function evaluateFilters(post: Post, rules: readonly FilterRule[]): FilterEvaluation {
  const result: FilterEvaluation = { hide: false, highlight: false, matches: [], hideMatches: [], highlightMatches: [] };
  const prepared = prepareList(rules);
  if (prepared.length === 0) return result;
  const subject = new Subject(post);
  for (const { rule, test } of prepared) {
    if (!test(subject)) continue;
    result.matches.push(rule);
    if (rule.action === 'hide') {
      result.hide = true;
      result.hideMatches.push(rule);
    } else if (rule.action === 'highlight') {
      result.highlight = true;
      result.highlightMatches.push(rule);
    }
  }
  return result;
}

/** Only the two booleans of evaluateFilters; stops once both are known. */
export function filterVerdict(post: Post, rules: readonly FilterRule[]): FilterVerdict {
  let hide = false;
  let highlight = false;
  const prepared = prepareList(rules);
  if (prepared.length === 0) return { hide, highlight };
  const subject = new Subject(post);
  for (const { rule, test } of prepared) {
    if (rule.action === 'hide' ? hide : rule.action === 'highlight' ? highlight : true) continue;
    if (!test(subject)) continue;
    if (rule.action === 'hide') hide = true;
    else highlight = true;
    if (hide && highlight) break;
  }
  return { hide, highlight };
}
