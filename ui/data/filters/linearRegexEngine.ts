// A linear-time matcher for users' regular expressions: the pattern's tree
// (linearRegexSyntax.ts) becomes a Thompson automaton whose states are all
// followed at once over the text, one character at a time, so no text costs
// more than (its length) × (the automaton's size) steps, whatever the
// pattern. Only whether there is a match is asked, so captures, greed and
// the order of alternatives play no part.
//
// Each character test is the page's RegExp compiled for that one test with
// the rule's flags ("u" or "iu") and asked about one character at a time;
// answers are remembered. Sets of automaton states met while reading are
// kept as the states of a deterministic automaton, built as the text asks
// for them (at most MAX_STATES, then started afresh), so a rule reads most
// characters with one table look-up. Lookbehinds are first worked out for
// every position of the text by automata of their own, then read as
// assertions; a pattern with one is followed state set by state set.
import { Refused, type Node } from './linearRegexSyntax';

const CHAR = 0;
const SPLIT = 1;
const JUMP = 2;
const ASSERT = 3;
const MATCH = 4;

const BOL = 0;
const EOL = 1;
const WORD_BOUNDARY = 2;
const NOT_WORD_BOUNDARY = 3;
const BEHIND = 4;
const NOT_BEHIND = 5;

/** Context bits of one position of the text. */
const AT_START = 1;
const AT_END = 2;
const PREV_WORD = 4;
const NEXT_WORD = 8;

/** The largest automaton a pattern may make once its counted repeats are written out. */
export const MAX_PROGRAM = 20_000;
const MAX_STATES = 2_000;
const MAX_CACHED_OTHER = 256;
const UNKNOWN = -1;
const ACCEPT = -2;

/** Steps taken by every matcher: automaton states visited and characters read. */
export const linearWork = { steps: 0 };

/** One character test, answered by the page's RegExp and remembered. */
class CharTest {
  private readonly re: RegExp;
  private readonly ascii = new Int8Array(128).fill(-1);
  private readonly other = new Map<number, boolean>();
  constructor(src: string, flags: string) {
    this.re = new RegExp(`^(?:${src})$`, flags);
  }
  test(cp: number): boolean {
    if (cp < 128) {
      const known = this.ascii[cp];
      if (known >= 0) return known === 1;
      const answer = this.re.test(String.fromCharCode(cp));
      this.ascii[cp] = answer ? 1 : 0;
      return answer;
    }
    const known = this.other.get(cp);
    if (known !== undefined) return known;
    const answer = this.re.test(String.fromCodePoint(cp));
    if (this.other.size < 4096) this.other.set(cp, answer);
    return answer;
  }
}

/** An automaton: instruction k is op[k] with operands x[k], y[k]; it starts at 0. */
interface Program {
  op: number[];
  x: number[];
  y: number[];
}

class Compiler {
  readonly tests: CharTest[] = [];
  private readonly testIndex = new Map<string, number>();
  readonly behinds: Program[] = [];
  private size = 0;

  constructor(private readonly flags: string) {}

  program(node: Node): Program {
    const p: Program = { op: [], x: [], y: [] };
    this.emitNode(p, node);
    this.emit(p, MATCH);
    return p;
  }

  private emit(p: Program, op: number, x = 0, y = 0): number {
    if (++this.size > MAX_PROGRAM) throw new Refused('it is too long once its repeats are written out');
    p.op.push(op);
    p.x.push(x);
    p.y.push(y);
    return p.op.length - 1;
  }

  private charTest(src: string): number {
    let k = this.testIndex.get(src);
    if (k === undefined) {
      k = this.tests.length;
      this.tests.push(new CharTest(src, this.flags));
      this.testIndex.set(src, k);
    }
    return k;
  }

  private emitNode(p: Program, node: Node): void {
    switch (node.t) {
      case 'char':
        this.emit(p, CHAR, this.charTest(node.src));
        return;
      case 'assert':
        this.emit(p, ASSERT, { bol: BOL, eol: EOL, wb: WORD_BOUNDARY, nwb: NOT_WORD_BOUNDARY }[node.kind]);
        return;
      case 'behind': {
        // Inner lookbehinds get lower numbers: they are worked out first.
        const body = this.program(node.body);
        this.behinds.push(body);
        this.emit(p, ASSERT, node.negated ? NOT_BEHIND : BEHIND, this.behinds.length - 1);
        return;
      }
      case 'cat':
        for (const item of node.items) this.emitNode(p, item);
        return;
      case 'alt': {
        const exits: number[] = [];
        node.items.forEach((item, k) => {
          const last = k === node.items.length - 1;
          const split = last ? -1 : this.emit(p, SPLIT, p.op.length + 1);
          this.emitNode(p, item);
          if (!last) {
            exits.push(this.emit(p, JUMP));
            p.y[split] = p.op.length;
          }
        });
        for (const jump of exits) p.x[jump] = p.op.length;
        return;
      }
      case 'rep': {
        for (let k = 0; k < node.min; k++) this.emitNode(p, node.body);
        if (node.max === Infinity) {
          const loop = this.emit(p, SPLIT, p.op.length + 1);
          this.emitNode(p, node.body);
          this.emit(p, JUMP, loop);
          p.y[loop] = p.op.length;
        } else {
          const splits: number[] = [];
          for (let k = node.min; k < node.max; k++) {
            splits.push(this.emit(p, SPLIT, p.op.length + 1));
            this.emitNode(p, node.body);
          }
          for (const split of splits) p.y[split] = p.op.length;
        }
        return;
      }
    }
  }
}

/** The code point at i and its length in code units (a lone surrogate is a character of its own). */
function codePointAt(text: string, i: number): number {
  const c = text.charCodeAt(i);
  if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.length) {
    const d = text.charCodeAt(i + 1);
    if (d >= 0xdc00 && d < 0xe000) return 0x10000 + ((c - 0xd800) << 10) + (d - 0xdc00);
  }
  return c;
}

/** One state of the deterministic automaton: the automaton states to follow (the start aside) and the context bits known. */
interface State {
  pcs: Int32Array;
  flags: number;
  /** Transitions on characters past ASCII. */
  other: Map<number, number>;
  /** Whether the text may end here with a match: UNKNOWN, 0 or 1. */
  end: number;
}

/** A compiled pattern, matched in time linear in the text. */
export class LinearMatcher {
  private readonly main: Program;
  private readonly behinds: Program[];
  private readonly tests: CharTest[];
  private readonly word: CharTest;
  // Work space of the state-set steps, sized for the largest automaton.
  private readonly mark: Uint32Array;
  private generation = 0;
  private readonly stack: Int32Array;
  private readonly found: Int32Array;
  private states: State[] = [];
  private stateIndex = new Map<string, number>();
  /** The next state's row start (its number × 128), ACCEPT or UNKNOWN, by state × 128 + ASCII character. */
  private table = new Int32Array(16 * 128);
  /** Whether a match can only begin at the start of the text. */
  private readonly anchored: boolean;
  /** Whether the last closure completed a match. */
  private matched = false;

  constructor(root: Node, caseSensitive: boolean) {
    const flags = caseSensitive ? 'u' : 'iu';
    const compiler = new Compiler(flags);
    this.main = compiler.program(root);
    this.behinds = compiler.behinds;
    this.tests = compiler.tests;
    this.word = new CharTest('\\w', flags);
    const largest = Math.max(this.main.op.length, ...this.behinds.map((b) => b.op.length));
    this.mark = new Uint32Array(largest);
    this.stack = new Int32Array(largest);
    this.found = new Int32Array(largest);
    this.anchored = this.anchoredAtStart();
    if (this.behinds.length === 0) this.resetStates();
  }

  test(text: string): boolean {
    return this.behinds.length === 0 ? this.run(text) : this.follow(this.main, text, this.lookbehinds(text), null);
  }

  /**
   * Whether every match begins at the start of the text: from the start,
   * with ^ taken as false and every other assertion as true, nothing is read
   * and nothing matches.
   */
  private anchoredAtStart(): boolean {
    const p = this.main;
    const seen = new Set<number>();
    const todo = [0];
    while (todo.length > 0) {
      const pc = todo.pop()!;
      if (seen.has(pc)) continue;
      seen.add(pc);
      const op = p.op[pc];
      if (op === MATCH || op === CHAR) return false;
      if (op === SPLIT) todo.push(p.x[pc], p.y[pc]);
      else if (op === JUMP) todo.push(p.x[pc]);
      else if (p.x[pc] !== BOL) todo.push(pc + 1);
    }
    return true;
  }

  /**
   * Follows `p` from every automaton state in `seeds` (and the start) through
   * everything that reads no character, at one position with context bits
   * `ctx`. Leaves the character-reading states in `found` and returns their
   * count; `matched` tells whether a match is complete here.
   */
  private closure(p: Program, seeds: Int32Array, count: number, ctx: number, behind: Uint8Array[] | null, pos: number): number {
    const gen = ++this.generation;
    const mark = this.mark;
    const stack = this.stack;
    const found = this.found;
    let top = 0;
    let n = 0;
    mark[0] = gen;
    stack[top++] = 0;
    for (let k = 0; k < count; k++) {
      const pc = seeds[k];
      if (mark[pc] !== gen) {
        mark[pc] = gen;
        stack[top++] = pc;
      }
    }
    const { op, x, y } = p;
    let matched = false;
    while (top > 0) {
      const pc = stack[--top];
      linearWork.steps += 1;
      let next = -1;
      let other = -1;
      switch (op[pc]) {
        case CHAR:
          found[n++] = pc;
          break;
        case MATCH:
          matched = true;
          break;
        case SPLIT:
          next = x[pc];
          other = y[pc];
          break;
        case JUMP:
          next = x[pc];
          break;
        case ASSERT: {
          const kind = x[pc];
          let holds: boolean;
          if (kind === BOL) holds = (ctx & AT_START) !== 0;
          else if (kind === EOL) holds = (ctx & AT_END) !== 0;
          else if (kind === WORD_BOUNDARY) holds = ((ctx & PREV_WORD) !== 0) !== ((ctx & NEXT_WORD) !== 0);
          else if (kind === NOT_WORD_BOUNDARY) holds = ((ctx & PREV_WORD) !== 0) === ((ctx & NEXT_WORD) !== 0);
          else holds = (behind![y[pc]][pos] === 1) === (kind === BEHIND);
          if (holds) next = pc + 1;
          break;
        }
      }
      if (next >= 0 && mark[next] !== gen) {
        mark[next] = gen;
        stack[top++] = next;
      }
      if (other >= 0 && mark[other] !== gen) {
        mark[other] = gen;
        stack[top++] = other;
      }
    }
    this.matched = matched;
    return n;
  }

  /** The context bits at `pos`, given whether the character before it is a word character. */
  private context(text: string, pos: number, prevWord: boolean): number {
    let ctx = pos === 0 ? AT_START : 0;
    if (prevWord) ctx |= PREV_WORD;
    if (pos >= text.length) ctx |= AT_END;
    else if (this.word.test(codePointAt(text, pos))) ctx |= NEXT_WORD;
    return ctx;
  }

  /**
   * Follows `p` over the whole text state set by state set, starting afresh
   * at every position. Returns whether it matches anywhere, or with `record`,
   * marks every position where a match of `p` ends (and reads to the end).
   */
  private follow(p: Program, text: string, behind: Uint8Array[], record: Uint8Array | null): boolean {
    let current = new Int32Array(p.op.length);
    let next = new Int32Array(p.op.length);
    let count = 0;
    let prevWord = false;
    for (let i = 0; ; ) {
      const ctx = this.context(text, i, prevWord);
      const reading = this.closure(p, current, count, ctx, behind, i);
      if (this.matched) {
        if (!record) return true;
        record[i] = 1;
      }
      if (i >= text.length) return false;
      const cp = codePointAt(text, i);
      linearWork.steps += 1;
      count = 0;
      for (let k = 0; k < reading; k++) {
        const pc = this.found[k];
        if (this.tests[p.x[pc]].test(cp)) next[count++] = pc + 1;
      }
      [current, next] = [next, current];
      prevWord = (ctx & NEXT_WORD) !== 0;
      i += cp > 0xffff ? 2 : 1;
    }
  }

  /** For each lookbehind, the positions where a match of it ends. */
  private lookbehinds(text: string): Uint8Array[] {
    const behind: Uint8Array[] = [];
    for (const p of this.behinds) {
      const ends = new Uint8Array(text.length + 1);
      this.follow(p, text, behind, ends);
      behind.push(ends);
    }
    return behind;
  }

  // ---- the deterministic automaton (patterns without lookbehinds) ----------
  // States 0, 1 and 2 have nothing under way: at the start of the text, after
  // a character that is not a word character, and after one that is.
  // Transitions on ASCII characters are one table of 128 per state.

  private resetStates(): void {
    this.states = [];
    this.stateIndex = new Map();
    this.intern(new Int32Array(0), AT_START);
    this.intern(new Int32Array(0), 0);
    this.intern(new Int32Array(0), PREV_WORD);
  }

  private intern(pcs: Int32Array, flags: number): number {
    const key = `${flags}:${pcs.join(',')}`;
    const known = this.stateIndex.get(key);
    if (known !== undefined) return known;
    const id = this.states.length;
    this.states.push({ pcs, flags, other: new Map(), end: UNKNOWN });
    this.stateIndex.set(key, id);
    if ((id + 1) * 128 > this.table.length) {
      const grown = new Int32Array(this.table.length * 2).fill(UNKNOWN);
      grown.set(this.table);
      this.table = grown;
    }
    this.table.fill(UNKNOWN, id * 128, id * 128 + 128);
    return id;
  }

  /** The state after reading `cp` in state `id`, or ACCEPT. */
  private step(id: number, cp: number): number {
    const state = this.states[id];
    const nextWord = this.word.test(cp);
    const n = this.closure(this.main, state.pcs, state.pcs.length, state.flags | (nextWord ? NEXT_WORD : 0), null, 0);
    let target: number;
    if (this.matched) {
      target = ACCEPT;
    } else {
      const next: number[] = [];
      for (let k = 0; k < n; k++) {
        const pc = this.found[k];
        if (this.tests[this.main.x[pc]].test(cp)) next.push(pc + 1);
      }
      next.sort((a, b) => a - b);
      if (this.states.length >= MAX_STATES) {
        // Too many sets met: start the table afresh; this step is not kept.
        this.resetStates();
        return this.intern(Int32Array.from(next), nextWord ? PREV_WORD : 0);
      }
      target = this.intern(Int32Array.from(next), nextWord ? PREV_WORD : 0);
    }
    if (cp < 128) this.table[id * 128 + cp] = target < 0 ? target : target << 7;
    else if (state.other.size < MAX_CACHED_OTHER) state.other.set(cp, target);
    return target;
  }

  private acceptsAtEnd(id: number): boolean {
    const state = this.states[id];
    if (state.end === UNKNOWN) {
      this.closure(this.main, state.pcs, state.pcs.length, state.flags | AT_END, null, 0);
      state.end = this.matched ? 1 : 0;
    }
    return state.end === 1;
  }

  private run(text: string): boolean {
    const n = text.length;
    let id = 0;
    let i = 0;
    let reads = 0;
    let table = this.table;
    const anchored = this.anchored;
    try {
      while (i < n) {
        // Nothing under way past the start of a pattern that begins with ^.
        if (anchored && (id === 1 || id === 2)) return false;
        // ASCII through known transitions, the common case, in a loop of its own.
        const from = i;
        // The row start of the state (id × 128) rather than its number: one
        // shift less from one code unit to the next.
        let row = id << 7;
        for (; i < n; i++) {
          const c = text.charCodeAt(i);
          if (c >= 128) break;
          const next = table[row | c];
          if (next < 0 || (anchored && (next === 128 || next === 256))) break;
          row = next;
        }
        id = row >> 7;
        reads += i - from;
        if (i >= n) break;
        let cp = text.charCodeAt(i);
        let width = 1;
        if (cp >= 0xd800 && cp < 0xdc00) {
          cp = codePointAt(text, i);
          if (cp > 0xffff) width = 2;
        }
        reads += 1;
        let target = cp < 128 ? table[(id << 7) | cp] : (this.states[id].other.get(cp) ?? UNKNOWN);
        if (target > 0 && cp < 128) target >>= 7;
        if (target === UNKNOWN) {
          target = this.step(id, cp);
          table = this.table;
        }
        if (target === ACCEPT) return true;
        id = target;
        i += width;
      }
      return this.acceptsAtEnd(id);
    } finally {
      linearWork.steps += reads;
    }
  }

}
