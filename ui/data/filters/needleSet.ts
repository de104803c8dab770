// Many fixed texts looked for in one pass: Aho–Corasick automata over UTF-16
// code units, so a needle is found exactly where String.includes would find
// it (surrogates and all), whatever the number of needles. Each needle
// carries a slot; a scan stamps the slots of every needle found.
//
// Two sets are read in the same pass: exact needles, and folded ones that are
// matched against the text lower-cased (the needles given lower-cased). On
// an ASCII text lower-casing is folding A-Z alone, so the folded set reads
// the text as it stands; at the first code unit past ASCII it stops, and once
// the pass is over it reads the text lower-cased whole (String.toLowerCase,
// with its special cases) from the start.

/** The largest transition table one automaton may have (states × columns). */
const MAX_TABLE = 1 << 22;

export interface Needle {
  /** Not empty. */
  text: string;
  slot: number;
}

/**
 * One automaton. Each entry of a transition table is the next state × 2, plus
 * 1 when that state ends one or more needles.
 */
class Automaton {
  /** By state × 128 + ASCII code unit. */
  readonly ascii: Int32Array;
  /** Class of each other code unit a needle has; the others are class 0. */
  readonly otherClass = new Map<number, number>();
  readonly otherWidth: number;
  /** By state × otherWidth + class. */
  readonly other: Int32Array;
  /** The slots state s reports: slots[outStart[s] .. outStart[s + 1]). */
  readonly outStart: Int32Array;
  readonly slots: Int32Array;

  constructor(needles: readonly Needle[], fold: boolean) {
    for (const { text } of needles) {
      if (text === '') throw new RangeError('an empty needle');
      for (let i = 0; i < text.length; i++) {
        const c = text.charCodeAt(i);
        if (c >= 128 && !this.otherClass.has(c)) this.otherClass.set(c, this.otherClass.size + 1);
      }
    }
    this.otherWidth = this.otherClass.size + 1;
    const width = 128 + this.otherWidth;
    // Columns 0-127: ASCII code units; then the other classes, 0 first.
    const column = (c: number) => (c < 128 ? c : 128 + (this.otherClass.get(c) ?? 0));

    // The trie; state 0 is the root, and 0 in a row also means "none yet".
    const rows: Int32Array[] = [new Int32Array(width)];
    const own: number[][] = [[]];
    for (const { text, slot } of needles) {
      let s = 0;
      for (let i = 0; i < text.length; i++) {
        const k = column(text.charCodeAt(i));
        let t = rows[s][k];
        if (t === 0) {
          t = rows.length;
          if ((t + 1) * width > MAX_TABLE) throw new RangeError('too many needles');
          rows.push(new Int32Array(width));
          own.push([]);
          rows[s][k] = t;
        }
        s = t;
      }
      own[s].push(slot);
    }

    // Failure links, breadth first, turning the trie into a full automaton.
    const fail = new Int32Array(rows.length);
    const out: number[][] = own.map((list) => [...list]);
    const queue: number[] = [];
    for (let k = 0; k < width; k++) if (rows[0][k] !== 0) queue.push(rows[0][k]);
    for (let head = 0; head < queue.length; head++) {
      const s = queue[head];
      for (const slot of out[fail[s]]) if (!out[s].includes(slot)) out[s].push(slot);
      for (let k = 0; k < width; k++) {
        const t = rows[s][k];
        if (t !== 0) {
          fail[t] = rows[fail[s]][k];
          queue.push(t);
        } else {
          rows[s][k] = rows[fail[s]][k];
        }
      }
    }
    if (fold) {
      // Upper-case ASCII reads as its lower case (a folded needle has none).
      for (const row of rows) for (let c = 65; c <= 90; c++) row[c] = row[c + 32];
    }

    const entry = (t: number) => t * 2 + (out[t].length > 0 ? 1 : 0);
    this.ascii = new Int32Array(rows.length * 128);
    this.other = new Int32Array(rows.length * this.otherWidth);
    rows.forEach((row, s) => {
      for (let k = 0; k < 128; k++) this.ascii[s * 128 + k] = entry(row[k]);
      for (let k = 0; k < this.otherWidth; k++) this.other[s * this.otherWidth + k] = entry(row[128 + k]);
    });
    this.outStart = new Int32Array(rows.length + 1);
    for (let s = 0; s < rows.length; s++) this.outStart[s + 1] = this.outStart[s] + out[s].length;
    this.slots = Int32Array.from(out.flat());
  }

  /** The entry for state s and a code unit past ASCII. */
  stepOther(s: number, c: number): number {
    return this.other[s * this.otherWidth + (this.otherClass.get(c) ?? 0)];
  }

  slotsOf(s: number): Int32Array {
    return this.slots.subarray(this.outStart[s], this.outStart[s + 1]);
  }

  report(s: number, stamp: Int32Array, mark: number): void {
    const end = this.outStart[s + 1];
    for (let j = this.outStart[s]; j < end; j++) stamp[this.slots[j]] = mark;
  }

  /** A pass of this automaton alone over the whole text; true when every code unit was ASCII. */
  scan(text: string, stamp: Int32Array, mark: number): boolean {
    const ascii = this.ascii;
    let s = 0;
    let past = false;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      let v: number;
      if (c < 128) {
        v = ascii[(s << 7) | c];
      } else {
        v = this.stepOther(s, c);
        past = true;
      }
      s = v >> 1;
      if ((v & 1) !== 0) this.report(s, stamp, mark);
    }
    return !past;
  }
}

/** The shortest text read as two halves side by side. */
const DUAL_FROM = 64;

/** The most pairs of states the joint automaton may have before the two are run side by side instead. */
export const MAX_PAIRS = 4096;

/**
 * The folded and the exact automaton as one, for ASCII code units: its
 * states are the pairs of their states met.
 */
class Joint {
  /**
   * By pair × 128 + ASCII code unit: where the next pair's row starts (pair
   * × 128), × 2, plus 1 when it ends a needle of either; a row start saves
   * a shift on the path from one code unit to the next.
   */
  readonly delta: Int32Array;
  /** The exact automaton's state in each pair, by pair. */
  readonly exactState: Int32Array;
  /** The slots pair p reports: slots[outStart[p] .. outStart[p + 1]). */
  readonly outStart: Int32Array;
  readonly slots: Int32Array;
  /** The length of the longest needle of either set. */
  readonly longest: number;

  /** Throws RangeError when there would be too many pairs. */
  constructor(folded: Automaton, exact: Automaton, foldedNeedles: readonly Needle[], exactNeedles: readonly Needle[], maxPairs: number) {
    this.longest = Math.max(...[...foldedNeedles, ...exactNeedles].map(({ text }) => text.length));
    const inFolded = new Set<number>();
    const inExact = new Set<number>();
    for (const { text } of foldedNeedles) for (let i = 0; i < text.length; i++) inFolded.add(text.charCodeAt(i));
    for (const { text } of exactNeedles) for (let i = 0; i < text.length; i++) inExact.add(text.charCodeAt(i));
    // ASCII code units that both read alike share a class, so that the
    // pairs are found with a look at one code unit of each class. A code
    // unit is read by the folded automaton as its lower case.
    const asciiClass = new Int32Array(128);
    // -1 stands for "in no needle of that set" (NUL may be in one).
    const classes = new Map<string, number>([['-1:-1', 0]]);
    const representative = [0x7f];
    for (let c = 0; c < 128; c++) {
      const lower = c >= 65 && c <= 90 ? c + 32 : c;
      const key = `${inFolded.has(lower) ? lower : -1}:${inExact.has(c) ? c : -1}`;
      let k = classes.get(key);
      if (k === undefined) {
        k = classes.size;
        classes.set(key, k);
        representative.push(c);
      }
      asciiClass[c] = k;
    }
    // The code unit 0x7f is in no needle or shares its class with others that are not.
    representative[0] = [...Array(128).keys()].find((c) => asciiClass[c] === 0) ?? 0x7f;
    const width = classes.size;

    const pairs: [number, number][] = [[0, 0]];
    const index = new Map<number, number>([[0, 0]]);
    const rows: number[][] = [];
    for (let p = 0; p < pairs.length; p++) {
      const [f, e] = pairs[p];
      const row: number[] = [];
      for (let k = 0; k < width; k++) {
        const c = representative[k];
        const nf = folded.ascii[(f << 7) | c] >> 1;
        const ne = exact.ascii[(e << 7) | c] >> 1;
        const key = nf * 0x10000 + ne;
        let q = index.get(key);
        if (q === undefined) {
          q = pairs.length;
          if (q >= maxPairs) throw new RangeError('too many pairs');
          pairs.push([nf, ne]);
          index.set(key, q);
        }
        row.push(q);
      }
      rows.push(row);
    }
    const out = pairs.map(([f, e]) => [...folded.slotsOf(f), ...exact.slotsOf(e)]);
    this.delta = new Int32Array(pairs.length * 128);
    rows.forEach((row, p) => {
      for (let c = 0; c < 128; c++) {
        const q = row[asciiClass[c]];
        this.delta[(p << 7) | c] = (q << 8) | (out[q].length > 0 ? 1 : 0);
      }
    });
    this.exactState = Int32Array.from(pairs, ([, e]) => e);
    this.outStart = new Int32Array(pairs.length + 1);
    pairs.forEach((_, p) => (this.outStart[p + 1] = this.outStart[p] + out[p].length));
    this.slots = Int32Array.from(out.flat());
  }

  /** Stamps the slots of the pair whose row starts at r. */
  report(r: number, stamp: Int32Array, mark: number): void {
    const p = r >> 7;
    const end = this.outStart[p + 1];
    for (let j = this.outStart[p]; j < end; j++) stamp[this.slots[j]] = mark;
  }
}

/** Folded and exact needles, found in one pass. Throws RangeError when they make too large an automaton. */
export class NeedleSet {
  private readonly folded: Automaton | null;
  private readonly exact: Automaton | null;
  private readonly joint: Joint | null = null;

  /** `maxPairs` bounds the joint automaton (0: none, the two run side by side). */
  constructor(folded: readonly Needle[], exact: readonly Needle[], maxPairs = MAX_PAIRS) {
    this.folded = folded.length > 0 ? new Automaton(folded, true) : null;
    this.exact = exact.length > 0 ? new Automaton(exact, false) : null;
    if (this.folded && this.exact) {
      try {
        this.joint = new Joint(this.folded, this.exact, folded, exact, maxPairs);
      } catch (error) {
        if (!(error instanceof RangeError)) throw error;
      }
    }
  }

  /**
   * Sets stamp[slot] = mark for the slot of every needle found. True when
   * the text is ASCII alone, which the pass finds out on its way; false
   * when it is not (or, with no needle at all, was not looked at).
   */
  scan(text: string, stamp: Int32Array, mark: number): boolean {
    const { folded, exact, joint } = this;
    if (!folded) return exact ? exact.scan(text, stamp, mark) : false;
    if (!exact) {
      if (this.foldedAscii(text, stamp, mark)) return true;
      folded.scan(text.toLowerCase(), stamp, mark);
      return false;
    }
    if (joint && text.length >= DUAL_FROM && this.dual(joint, text, stamp, mark)) return true;
    let e = 0;
    let i = 0;
    if (joint) {
      const delta = joint.delta;
      // The row start of the current pair.
      let p = 0;
      for (; i < text.length; i++) {
        const c = text.charCodeAt(i);
        if (c >= 128) break;
        const v = delta[p | c];
        p = v >> 1;
        if ((v & 1) !== 0) joint.report(p, stamp, mark);
      }
      if (i === text.length) return true;
      e = joint.exactState[p >> 7];
    } else {
      const fa = folded.ascii;
      const ea = exact.ascii;
      let f = 0;
      for (; i < text.length; i++) {
        const c = text.charCodeAt(i);
        if (c >= 128) break;
        const v = fa[(f << 7) | c];
        f = v >> 1;
        if ((v & 1) !== 0) folded.report(f, stamp, mark);
        const w = ea[(e << 7) | c];
        e = w >> 1;
        if ((w & 1) !== 0) exact.report(e, stamp, mark);
      }
      if (i === text.length) return true;
    }
    // Past ASCII: the exact set reads on, the folded one starts again on the lower-cased text.
    const ea = exact.ascii;
    for (; i < text.length; i++) {
      const c = text.charCodeAt(i);
      const w = c < 128 ? ea[(e << 7) | c] : exact.stepOther(e, c);
      e = w >> 1;
      if ((w & 1) !== 0) exact.report(e, stamp, mark);
    }
    folded.scan(text.toLowerCase(), stamp, mark);
    return false;
  }

  /**
   * The joint automaton over an ASCII text as two halves read side by side
   * (two chains of look-ups that do not wait for each other): the second
   * starts early by the longest needle less one, so a needle across the
   * middle is found whole. False, having read part of it, for a text past ASCII.
   */
  private dual(joint: Joint, text: string, stamp: Int32Array, mark: number): boolean {
    const delta = joint.delta;
    const n = text.length;
    const mid = n >> 1;
    let j = mid - (joint.longest - 1);
    if (j <= 0) return false;
    let p = 0;
    let q = 0;
    for (let i = 0; i < mid; i++, j++) {
      const c = text.charCodeAt(i);
      const d = text.charCodeAt(j);
      if ((c | d) >= 128) return false;
      const v = delta[p | c];
      const w = delta[q | d];
      p = v >> 1;
      q = w >> 1;
      if ((v & 1) !== 0) joint.report(p, stamp, mark);
      if ((w & 1) !== 0) joint.report(q, stamp, mark);
    }
    for (; j < n; j++) {
      const d = text.charCodeAt(j);
      if (d >= 128) return false;
      const w = delta[q | d];
      q = w >> 1;
      if ((w & 1) !== 0) joint.report(q, stamp, mark);
    }
    return true;
  }

  /** The folded set over an ASCII text; false, having read part of it, for any other. */
  private foldedAscii(text: string, stamp: Int32Array, mark: number): boolean {
    const folded = this.folded!;
    const fa = folded.ascii;
    let f = 0;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c >= 128) return false;
      const v = fa[(f << 7) | c];
      f = v >> 1;
      if ((v & 1) !== 0) folded.report(f, stamp, mark);
    }
    return true;
  }
}
