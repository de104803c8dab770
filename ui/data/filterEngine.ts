// The filter engine: pure functions that judge one post against the rule
// list. A rule list is treated as a value (the store replaces it whole on
// every change), so its preparation (trimmed and folded patterns, compiled
// expressions) is done once per list and reused for every post. For one post
// the filter text and its lower-cased form are built at most once, and each
// rule's test, its compiled expression included, runs at most once.
import type { Post } from './imageboardTypes';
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

/** Stands for a pattern that does not compile. */
const DOES_NOT_COMPILE = null;

/** Every expression compiled this run, by rule id, pattern as stored and case mode; never cleared. */
export const compiledPatternCache = new Map<string, RegExp | typeof DOES_NOT_COMPILE>();

function compiledPattern(rule: FilterRule, pattern: string, cs: boolean): RegExp | null {
  const key = `${rule.id}:${rule.pattern}:${cs ? 'cs' : 'ci'}`;
  const known = compiledPatternCache.get(key);
  if (known !== undefined) return known;
  let compiled: RegExp | null;
  try {
    // No g, y or m flag: ^ and $ anchor at the ends of the whole text and a
    // test keeps no state between posts.
    compiled = new RegExp(pattern, cs ? 'u' : 'iu');
  } catch {
    compiled = DOES_NOT_COMPILE;
  }
  compiledPatternCache.set(key, compiled);
  return compiled;
}

/**
 * Why a pattern cannot make a working rule of this type, or null when it
 * can. Only regular expressions can be wrong: one that does not compile
 * would never match.
 */
export function validateFilterPattern(type: string, pattern: string | undefined): string | null {
  if (type !== 'regex') return null;
  try {
    // The case flag does not change what compiles.
    new RegExp((pattern ?? '').trim(), 'u');
    return null;
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    return message.startsWith('Invalid regular expression') ? message : `Invalid regular expression: ${message}`;
  }
}

// ---- preparation -----------------------------------------------------------

/** One post under examination; its texts are built on first use. */
class Subject {
  private built: string | null = null;
  private lower: string | null = null;
  constructor(readonly post: Post) {}
  text(): string {
    return (this.built ??= filterText(this.post));
  }
  lowerText(): string {
    return (this.lower ??= this.text().toLowerCase());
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
      if (!expression) return never;
      return (s) => expression.test(s.text());
    }
    case 'userId': {
      const needle = p.toLowerCase();
      return ({ post }) => {
        const id = text(post.id);
        return id !== '' && id.toLowerCase() === needle;
      };
    }
    case 'tripcode': {
      const needle = cs ? p : p.toLowerCase();
      return ({ post }) => {
        const trip = text(post.trip);
        return trip !== '' && (cs ? trip : trip.toLowerCase()).includes(needle);
      };
    }
    case 'country': {
      const code = p.toUpperCase();
      return ({ post }) => {
        const country = text(post.country).trim();
        const flag = text(post.board_flag).trim();
        return (country !== '' && country.toUpperCase() === code) || (flag !== '' && flag.toUpperCase() === code);
      };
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
