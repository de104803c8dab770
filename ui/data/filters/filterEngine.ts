// The filter engine: pure functions that judge one post against the rule
// list. A rule list is treated as a value (the store replaces it whole on
// every change), so its preparation (trimmed and folded patterns, compiled
// expressions, the needle sets of the keyword rules) is done once per list and
// reused for every post. For one post the filter text and its lower-cased
// form are built at most once, the needle sets read it at most once, and
// each other rule's test, its compiled expression included, runs at most once.
import type { Post } from '../api';
import { linearRegexCompiler, patternRefusal, type LinearRegex } from './linearRegexLoader';
import { NeedleSet, type Needle } from './needleSet';
import { decodeEntities, htmlToText } from '../thread';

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

/**
 * What a rule list says of one post. Posts that match the same rules of one
 * list get the same (frozen) evaluation, so a view can tell an unchanged
 * verdict by identity.
 */
export interface FilterEvaluation {
  readonly hide: boolean;
  readonly highlight: boolean;
  readonly matches: readonly FilterRule[];
  readonly hideMatches: readonly FilterRule[];
  readonly highlightMatches: readonly FilterRule[];
}

export interface FilterVerdict {
  hide: boolean;
  highlight: boolean;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** What keyword and regex rules examine: subject, comment, name and file name, one per line, trimmed. */
export function filterText(post: Post): string {
  const subject = decodeEntities(text(post.sub));
  const comment = htmlToText(text(post.com));
  const name = text(post.name);
  const file = text(post.filename) ? text(post.filename) + text(post.ext) : '';
  // Most posts are replies, with no subject, whose comment begins and whose
  // last part ends with a printable character: nothing to trim.
  if (subject === '' && comment !== '' && printable(comment.charCodeAt(0))) {
    if (file === '' && name !== '' && printable(name.charCodeAt(name.length - 1))) return [comment, name].join('\n');
    if (file !== '' && printable(file.charCodeAt(file.length - 1))) return [comment, name, file].join('\n');
  }
  return joinTrimmed([subject, comment, name, file]);
}

/** A printable ASCII character: not white space. */
function printable(c: number): boolean {
  return c > 32 && c < 127;
}

/**
 * parts.join('\n').trim(), made by leaving out the parts at either end that
 * are all white space and trimming the ones left at the ends. The text comes
 * out of one join, a string of its own rather than a slice of a longer one:
 * the loops that read it a code unit at a time read that faster.
 */
function joinTrimmed(parts: string[]): string {
  let first = 0;
  for (; first < parts.length; first++) {
    const part = parts[first];
    if (part === '') continue;
    if (printable(part.charCodeAt(0))) break;
    const trimmed = part.trimStart();
    if (trimmed !== '') {
      parts[first] = trimmed;
      break;
    }
  }
  if (first === parts.length) return '';
  // Some part from `first` on is not all white space, so this stops there at the latest.
  let last = parts.length - 1;
  for (; ; last--) {
    const part = parts[last];
    if (part === '') continue;
    if (printable(part.charCodeAt(part.length - 1))) break;
    const trimmed = part.trimEnd();
    if (trimmed !== '') {
      parts[last] = trimmed;
      break;
    }
  }
  if (first === last) return parts[first];
  return (first === 0 && last === parts.length - 1 ? parts : parts.slice(first, last + 1)).join('\n');
}

// ---- compiled expressions ----------------------------------------------
// A user's pattern is compiled by linearRegex.ts onto a linear-time engine:
// a rule like (a+)+$ cannot stall the page.

/** Stands for a pattern that does not compile or that filters cannot use. */
const DOES_NOT_COMPILE = null;

/**
 * The most compiled expressions kept. A rule list holds its own once
 * prepared, so this only spares compiling again a pattern met lately (the
 * tester, a profile loaded back); past it the least recently used goes.
 */
export const MAX_COMPILED_PATTERNS = 256;

/** The expressions compiled lately, by rule id, pattern as stored and case mode, least recently used first. */
export const compiledPatternCache = new Map<string, LinearRegex | typeof DOES_NOT_COMPILE>();

/** The compiled expression, the mark, or undefined while the engine is still on its way. */
function compiledPattern(rule: FilterRule, pattern: string, cs: boolean): LinearRegex | null | undefined {
  const key = `${rule.id}:${rule.pattern}:${cs ? 'cs' : 'ci'}`;
  const known = compiledPatternCache.get(key);
  if (known !== undefined) {
    compiledPatternCache.delete(key);
    compiledPatternCache.set(key, known);
    return known;
  }
  const compile = linearRegexCompiler();
  if (!compile) return undefined;
  // ^ and $ anchor at the ends of the whole text (no multi-line mode), and a
  // test keeps no state between posts.
  const compiled = compile(pattern, cs);
  const value = typeof compiled === 'string' ? DOES_NOT_COMPILE : compiled;
  compiledPatternCache.set(key, value);
  if (compiledPatternCache.size > MAX_COMPILED_PATTERNS) compiledPatternCache.delete(compiledPatternCache.keys().next().value!);
  return value;
}

/**
 * Why a pattern cannot make a working rule of this type, or null when it
 * can. Only regular expressions can be wrong: one that does not compile
 * would never match, and one the linear-time engine refuses (a backreference,
 * a lookaround) could not run safely. Until that engine has arrived only the
 * syntax is checked; the views that take patterns load it first.
 */
export function validateFilterPattern(type: string, pattern: string | undefined, caseSensitive?: boolean): string | null {
  if (type !== 'regex') return null;
  const p = typeof pattern === 'string' ? pattern.trim() : '';
  if (p === '') return null;
  return patternRefusal(p, caseSensitive === true ? 'u' : 'iu');
}

/** Why a stored rule cannot run (shown on its card; the rule is kept, and matches nothing), or null. */
export function filterRuleRefusal(rule: Pick<FilterRule, 'type' | 'pattern' | 'caseSensitive'>): string | null {
  return validateFilterPattern(rule.type, rule.pattern, rule.caseSensitive);
}

// ---- preparation -----------------------------------------------------------
// Keyword rules (and case-sensitive expressions that stand for a few fixed
// texts) are not tested one by one: their texts go into a needle set, folded
// for the case-insensitive ones and exact for the others, which reads a
// post's filter text once. The texts an expression's every match holds ride
// along, and the expression runs only on a post that has them all. Poster
// ID, country and image hash rules are found by one map look-up each. The
// rest (expressions, tripcodes) keep a test of their own.

/** How a prepared rule is tested. */
const NEEDLES = 0;
const KEYWORD = 1;
const KEYWORD_FOLDED = 2;
const REGEX = 3;
const USER_ID = 4;
const TRIP = 5;
const TRIP_FOLDED = 6;
const COUNTRY = 7;
const IMAGE_HASH = 8;
const NEVER = 9;
/** A regex rule whose expression runs only when the needle sets found every text it requires. */
const GATED_REGEX = 10;

interface PreparedRule {
  rule: FilterRule;
  kind: number;
  /** The trimmed pattern, folded as the rule's type asks. */
  value: string;
  caseSensitive: boolean;
  /** For a regex rule: the compiled expression, DOES_NOT_COMPILE, or undefined while the engine is on its way. */
  expression: LinearRegex | null | undefined;
  /** For GATED_REGEX: the stamp slots of the texts required. */
  gate: number[];
}

/** A rule list made ready to judge posts. */
interface PreparedList {
  rules: PreparedRule[];
  /** The texts of the rules of kind NEEDLES and the texts required by those of kind GATED_REGEX. */
  needles: NeedleSet | null;
  /**
   * For the post under examination, stamp[k] === mark: rule k matched (k
   * below the number of rules), or a required text was found.
   */
  stamp: Int32Array;
  mark: number;
  /** The rules found by the needle pass. */
  found: number[];
  /** The rules tested one by one, in list order. */
  tested: number[];
  /** The rules of whole-value types, by the value they match. */
  byId: Map<string, number[]>;
  byCountry: Map<string, number[]>;
  byHash: Map<string, number[]>;
  /** By rule: HIDE, HIGHLIGHT, or 0 for another action. */
  actions: Int8Array;
  /** The evaluations handed out, by a hash of the rules matched. */
  evaluations: Map<number, KnownEvaluation>;
  /** The evaluations under `evaluations`, kept at most MAX_EVALUATIONS. */
  evaluationCount: number;
}

/** An evaluation handed out, with the rules it is for: their places in the list, in order. */
interface KnownEvaluation {
  places: Int32Array;
  evaluation: FilterEvaluation;
}

/**
 * The most evaluations one list keeps; past it, and for rules whose hash
 * another set of rules holds, each further one is made anew.
 */
const MAX_EVALUATIONS = 4096;

const HIDE = 1;
const HIGHLIGHT = 2;

/** The rule made ready, or null for a rule that never counts (disabled or blank). */
function prepareRule(rule: FilterRule): PreparedRule | null {
  if (rule.enabled !== true) return null;
  const p = text(rule.pattern).trim();
  if (p === '') return null;
  const cs = rule.caseSensitive === true;
  const prepared: PreparedRule = { rule, kind: NEVER, value: p, caseSensitive: cs, expression: undefined, gate: [] };
  switch (rule.type) {
    case 'keyword':
      prepared.kind = cs ? KEYWORD : KEYWORD_FOLDED;
      if (!cs) prepared.value = p.toLowerCase();
      break;
    case 'regex':
      prepared.kind = REGEX;
      prepared.expression = compiledPattern(rule, p, cs);
      break;
    case 'userId':
      prepared.kind = USER_ID;
      prepared.value = p.toLowerCase();
      break;
    case 'tripcode':
      prepared.kind = cs ? TRIP : TRIP_FOLDED;
      if (!cs) prepared.value = p.toLowerCase();
      break;
    case 'country':
      prepared.kind = COUNTRY;
      prepared.value = p.toUpperCase();
      break;
    case 'imageHash':
      prepared.kind = IMAGE_HASH;
      break;
  }
  return prepared;
}

/** The fixed texts a rule is matched by as a substring search, or null for a rule tested otherwise. */
function needlesOf(rule: PreparedRule): readonly string[] | null {
  if (rule.kind === KEYWORD || rule.kind === KEYWORD_FOLDED) return [rule.value];
  const literals = rule.kind === REGEX && rule.expression ? rule.expression.literals : undefined;
  // An empty text is found everywhere, the empty filter text included: that is the expression's own test.
  return literals && literals.length > 0 && !literals.includes('') ? literals : null;
}

function prepareRules(rules: readonly FilterRule[]): PreparedList {
  const prepared: PreparedRule[] = [];
  for (const rule of rules) {
    const one = prepareRule(rule);
    if (one) prepared.push(one);
  }
  const folded: Needle[] = [];
  const exact: Needle[] = [];
  // Slots 0 .. n-1 stand for the rules, the ones past them for required texts.
  let slots = prepared.length;
  const gates: number[][] = prepared.map(() => []);
  const hasNeedles = prepared.some((rule) => needlesOf(rule) !== null);
  prepared.forEach((rule, slot) => {
    const needles = needlesOf(rule);
    if (needles) {
      for (const t of needles) (rule.kind === KEYWORD_FOLDED ? folded : exact).push({ text: t, slot });
      return;
    }
    // Required texts ride along only where the pass is made anyway: on its
    // own it would cost more than most expressions.
    const required = rule.kind === REGEX && hasNeedles ? rule.expression?.required : undefined;
    for (const t of required ?? []) {
      gates[slot].push(slots);
      (rule.caseSensitive ? exact : folded).push({ text: t, slot: slots++ });
    }
  });
  const list: PreparedList = {
    rules: prepared,
    needles: null,
    stamp: new Int32Array(slots),
    mark: 0,
    found: [],
    tested: [],
    byId: new Map(),
    byCountry: new Map(),
    byHash: new Map(),
    actions: Int8Array.from(prepared, ({ rule }) => (rule.action === 'hide' ? HIDE : rule.action === 'highlight' ? HIGHLIGHT : 0)),
    evaluations: new Map(),
    evaluationCount: 0,
  };
  try {
    list.needles = folded.length + exact.length > 0 ? new NeedleSet(folded, exact) : null;
  } catch (error) {
    if (!(error instanceof RangeError)) throw error;
    // Too many texts for one automaton: each rule searches on its own.
  }
  const index = (map: Map<string, number[]>, key: string, k: number) => {
    const known = map.get(key);
    if (known) known.push(k);
    else map.set(key, [k]);
  };
  prepared.forEach((rule, k) => {
    if (list.needles && needlesOf(rule)) {
      rule.kind = NEEDLES;
      list.found.push(k);
      return;
    }
    if (list.needles && gates[k].length > 0) {
      rule.kind = GATED_REGEX;
      rule.gate = gates[k];
    }
    if (rule.kind === USER_ID) index(list.byId, rule.value, k);
    else if (rule.kind === COUNTRY) index(list.byCountry, rule.value, k);
    else if (rule.kind === IMAGE_HASH) index(list.byHash, rule.value, k);
    else if (rule.kind !== NEVER) list.tested.push(k);
  });
  return list;
}

const preparedLists = new WeakMap<readonly FilterRule[], PreparedList>();
/** The list judged last, with its preparation: a view judges all its posts by one list. */
let lastRules: readonly FilterRule[] | null = null;
let lastPrepared: PreparedList | null = null;

function prepareList(rules: readonly FilterRule[]): PreparedList {
  if (rules === lastRules) return lastPrepared!;
  let prepared = preparedLists.get(rules);
  if (!prepared) {
    prepared = prepareRules(rules);
    preparedLists.set(rules, prepared);
  }
  lastRules = rules;
  lastPrepared = prepared;
  return prepared;
}

// ---- the engine --------------------------------------------------------------

const NO_POST: Post = { no: 0 };

/**
 * The post under examination; its texts and folded fields are built on first
 * use, and its filter text is read by the needle sets at most once. One is
 * reused for every post (a judgement runs to its end without yielding).
 */
class Subject {
  private post: Post = NO_POST;
  private list: PreparedList | null = null;
  private built: string | null = null;
  private lower: string | null = null;
  private scanned = false;
  /** Once scanned: whether the filter text is ASCII alone. */
  private ascii = false;
  private lowerId: string | null = null;
  private lowerTrip: string | null = null;

  /** Takes up a post; the list's stamps of the one before no longer count. */
  reset(post: Post, list: PreparedList): this {
    this.post = post;
    this.list = list;
    this.built = this.lower = this.lowerId = this.lowerTrip = null;
    this.scanned = this.ascii = false;
    if (list.mark === 0x7fffffff) {
      list.stamp.fill(0);
      list.mark = 0;
    }
    list.mark += 1;
    return this;
  }

  /** Lets go of the post once judged. */
  release(): void {
    this.post = NO_POST;
    this.list = null;
    this.built = this.lower = null;
  }

  text(): string {
    return (this.built ??= filterText(this.post));
  }
  lowerText(): string {
    return (this.lower ??= this.text().toLowerCase());
  }
  /** Stamps what the needle pass finds, once per post. */
  scan(): void {
    if (this.scanned) return;
    this.scanned = true;
    const list = this.list!;
    this.ascii = list.needles!.scan(this.text(), list.stamp, list.mark);
  }
  /** Whether the needle pass, if made, found the filter text to be ASCII alone. */
  knownAscii(): boolean {
    return this.scanned && this.ascii;
  }
  /** Whether the needles of stamp slot k (a rule found by the pass, or a required text) are in the filter text. */
  found(k: number): boolean {
    this.scan();
    const list = this.list!;
    return list.stamp[k] === list.mark;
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
    return text(this.post.country).trim().toUpperCase();
  }
  flag(): string {
    return text(this.post.board_flag).trim().toUpperCase();
  }
  md5(): string {
    return text(this.post.md5);
  }
}

const subject = new Subject();

/** Stamps the rules keyed by k; returns their actions. */
function stampAll(list: PreparedList, ks: number[] | undefined): number {
  if (!ks) return 0;
  let actions = 0;
  for (const k of ks) {
    list.stamp[k] = list.mark;
    actions |= list.actions[k];
  }
  return actions;
}

/**
 * Stamps the rules of whole-value types that match, each found with one
 * look-up; returns their actions. No rule's value is empty, so a post without
 * the field is not looked up.
 */
function stampLookups(list: PreparedList, s: Subject): number {
  let actions = 0;
  if (list.byId.size > 0) actions |= stampValue(list, list.byId, s.id());
  if (list.byCountry.size > 0) actions |= stampValue(list, list.byCountry, s.country()) | stampValue(list, list.byCountry, s.flag());
  if (list.byHash.size > 0) actions |= stampValue(list, list.byHash, s.md5());
  return actions;
}

function stampValue(list: PreparedList, rules: Map<string, number[]>, value: string): number {
  return value === '' ? 0 : stampAll(list, rules.get(value));
}

/** Whether rule k of the list, one tested on its own, matches the subject's post. */
function matches(list: PreparedList, k: number, s: Subject): boolean {
  const r = list.rules[k];
  switch (r.kind) {
    case KEYWORD:
      return s.text().includes(r.value);
    case KEYWORD_FOLDED:
      return s.lowerText().includes(r.value);
    case REGEX: {
      // Until the engine is here the rule matches nothing, and the filter
      // store hands out its list anew once it has come.
      if (r.expression === undefined) r.expression = compiledPattern(r.rule, r.value, r.caseSensitive);
      if (!r.expression || (r.expression.pastAscii && s.knownAscii())) return false;
      return r.expression.test(s.text());
    }
    case GATED_REGEX:
      for (const slot of r.gate) if (!s.found(slot)) return false;
      if (r.expression!.pastAscii && s.knownAscii()) return false;
      return r.expression!.test(s.text());
    case TRIP:
      return s.trip().includes(r.value);
    case TRIP_FOLDED:
      return s.foldedTrip().includes(r.value);
    default:
      return false;
  }
}

/** Stamps every rule of the list that matches the subject's post. */
function stampMatches(list: PreparedList, s: Subject): void {
  stampLookups(list, s);
  if (list.found.length > 0) s.scan();
  for (const k of list.tested) if (matches(list, k, s)) list.stamp[k] = list.mark;
}

/** Whether one rule matches one post. */
export function ruleMatches(post: Post, rule: FilterRule): boolean {
  const list = prepareRules([rule]);
  if (list.rules.length === 0) return false;
  const s = subject.reset(post, list);
  try {
    stampMatches(list, s);
    return list.stamp[0] === list.mark;
  } finally {
    s.release();
  }
}

const NO_MATCH: FilterEvaluation = evaluationOf([]);

/** The evaluation for these matching rules, in list order; frozen. */
function evaluationOf(matches: FilterRule[]): FilterEvaluation {
  const hideMatches = matches.filter((rule) => rule.action === 'hide');
  const highlightMatches = matches.filter((rule) => rule.action === 'highlight');
  return Object.freeze({
    hide: hideMatches.length > 0,
    highlight: highlightMatches.length > 0,
    matches: Object.freeze(matches),
    hideMatches: Object.freeze(hideMatches),
    highlightMatches: Object.freeze(highlightMatches),
  });
}

/**
 * The list's evaluation for the rules stamped for the post under examination:
 * the one handed out before for the same rules, found by a hash of their
 * places in the list, or a new one.
 */
function stampedEvaluation(list: PreparedList): FilterEvaluation {
  const { stamp, mark, rules } = list;
  const n = rules.length;
  let hash = 0;
  let count = 0;
  for (let k = 0; k < n; k++) {
    if (stamp[k] !== mark) continue;
    hash = (Math.imul(hash, 0x9e3779b1) + k + 1) | 0;
    count += 1;
  }
  if (count === 0) return NO_MATCH;
  const known = list.evaluations.get(hash);
  if (known !== undefined && sameRules(known.places, count, stamp, mark)) return known.evaluation;
  const places = new Int32Array(count);
  for (let k = 0, j = 0; k < n; k++) if (stamp[k] === mark) places[j++] = k;
  const evaluation = evaluationOf(Array.from(places, (k) => rules[k].rule));
  // The first rules met with a hash keep it.
  if (known === undefined && list.evaluationCount < MAX_EVALUATIONS) {
    list.evaluations.set(hash, { places, evaluation });
    list.evaluationCount += 1;
  }
  return evaluation;
}

/** Whether the rules at `places` are the `count` rules stamped. */
function sameRules(places: Int32Array, count: number, stamp: Int32Array, mark: number): boolean {
  if (places.length !== count) return false;
  for (let j = 0; j < count; j++) if (stamp[places[j]] !== mark) return false;
  return true;
}

/** The verdict on one post: every matching rule, in list order, and what they ask for. */
export function evaluateFilters(post: Post, rules: readonly FilterRule[]): FilterEvaluation {
  const list = prepareList(rules);
  if (list.rules.length === 0) return NO_MATCH;
  const s = subject.reset(post, list);
  try {
    stampMatches(list, s);
  } finally {
    s.release();
  }
  return stampedEvaluation(list);
}

/**
 * Only the two booleans of evaluateFilters: the cheapest tests first, and
 * none for an action already known; stops once both are known.
 */
export function filterVerdict(post: Post, rules: readonly FilterRule[]): FilterVerdict {
  const list = prepareList(rules);
  if (list.rules.length === 0) return { hide: false, highlight: false };
  const s = subject.reset(post, list);
  const both = HIDE | HIGHLIGHT;
  try {
    let known = stampLookups(list, s);
    const { stamp, actions } = list;
    let wanted = 0;
    for (const k of list.found) wanted |= actions[k];
    if ((wanted & ~known) !== 0) {
      s.scan();
      for (const k of list.found) if (stamp[k] === list.mark) known |= actions[k];
    }
    for (const k of list.tested) {
      if (known === both) break;
      const action = actions[k];
      if (action === 0 || (known & action) !== 0) continue;
      if (matches(list, k, s)) known |= action;
    }
    return { hide: (known & HIDE) !== 0, highlight: (known & HIGHLIGHT) !== 0 };
  } finally {
    s.release();
  }
}
