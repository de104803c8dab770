import { describe, expect, it } from 'vitest';
import { NeedleSet } from './needleSet';

/** The slots found in `text`, sorted. */
function found(set: NeedleSet, text: string, slots: number): number[] {
  const stamp = new Int32Array(slots);
  set.scan(text, stamp, 7);
  return [...stamp.keys()].filter((k) => stamp[k] === 7);
}

/** What String.includes says: folded needles against the lower-cased text, exact ones against the text. */
function expected(folded: string[], exact: string[], text: string): number[] {
  const lower = text.toLowerCase();
  return [
    ...folded.flatMap((n, k) => (lower.includes(n) ? [k] : [])),
    ...exact.flatMap((n, k) => (text.includes(n) ? [folded.length + k] : [])),
  ];
}

function set(folded: string[], exact: string[], maxPairs?: number): NeedleSet {
  return new NeedleSet(
    folded.map((text, slot) => ({ text, slot })),
    exact.map((text, slot) => ({ text, slot: folded.length + slot })),
    maxPairs,
  );
}

describe('NeedleSet finds exactly what String.includes finds', () => {
  // Folded needles are given lower-cased, as the filter engine gives them.
  const cases: [string, string[], string[], string[]][] = [
    ['overlapping needles, one inside another', ['he', 'she', 'his', 'hers'], [], ['ushers', 'USHERS', 'hi', 'h']],
    ['the same text in both sets, and twice in one', ['cat', 'cat'], ['cat', 'Cat'], ['Cat', 'cat', 'CAT', 'ca', 'concatenate']],
    ['a needle at the very start and at the very end', ['ab'], ['yz'], ['ab', 'xxab', 'abxx', 'xyz', 'yzx', '']],
    // İ lower-cases to i and a combining dot; the long s and the Kelvin sign are their own case.
    ['past ASCII: the text lower-cased whole, special cases and all', ['i\u0307stanbul', 'straße', 'k'], ['Stra'], ['İSTANBUL', 'Istanbul', 'STRASSE', 'Straße', '\u212A', 'ſ']],
    ['Greek final sigma', ['οδος', 'σ'], ['Σ'], ['ΟΔΟΣ', 'ΟΔΟΣ ΠΑΝΩ', 'οδοσ', 'ΣΑ']],
    ['ASCII read on after a character past ASCII', ['world'], ['World'], ['é World', 'World é', 'hello wörld World']],
    ['surrogates: pairs and halves as code units', ['\u{1F431}', '\uDC31'], ['\uD83D'], ['a\u{1F431}b', '\uDC31', '\uD83D', 'x']],
    ['punctuation and digits', ['://', '>>1'], ['$(', '\\'], ['http://x', '>>123', '>> 1', 'echo $(ls)', 'a\\b']],
  ];
  it.each(cases)('%s', (_name, folded, exact, texts) => {
    // With one automaton for both sets over ASCII, and with the two side by side.
    for (const s of [set(folded, exact), set(folded, exact, 0)]) {
      for (const text of texts) expect([text, found(s, text, folded.length + exact.length)]).toEqual([text, expected(folded, exact, text)]);
    }
  });

  it('agrees on random texts and needles, with and without a joint automaton', () => {
    // A small alphabet makes needles meet.
    const alphabet = ['a', 'b', 'A', 'B', 's', 'S', 'ſ', 'K', '\u212A', 'İ', 'i', ' ', '\n', 'é', 'É', '\u{1F431}'];
    let seed = 12345;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31;
      return seed % n;
    };
    const ascii = alphabet.filter((c) => c.charCodeAt(0) < 128);
    const asciiWord = (max: number) => Array.from({ length: 64 + random(max) }, () => ascii[random(ascii.length)]).join('');
    const word = (max: number) => Array.from({ length: 1 + random(max) }, () => alphabet[random(alphabet.length)]).join('');
    for (const size of [1, 3, 12, 400]) {
      for (let round = 0; round < 20; round++) {
        const folded = Array.from({ length: random(size) + 1 }, () => word(size > 100 ? 9 : 4).toLowerCase());
        const exact = Array.from({ length: random(size) }, () => word(size > 100 ? 9 : 4));
        const sets = [set(folded, exact), set(folded, exact, 0)];
        for (let t = 0; t < 40; t++) {
          // Short texts; long ASCII ones, read as two halves, a needle maybe across the middle; long ones past ASCII.
          const text = t < 20 ? word(40) : t < 35 ? asciiWord(200) : word(200);
          for (const s of sets) expect([text, found(s, text, folded.length + exact.length)]).toEqual([text, expected(folded, exact, text)]);
        }
      }
    }
  });

  it('finds the longest needle wherever it stands across the middle of a long ASCII text', () => {
    const folded = ['needle', 'ee'];
    const exact = ['NEEDLE'];
    const s = set(folded, exact);
    for (const needle of ['needle', 'NEEDLE', 'NeEdLe']) {
      for (let at = 40; at <= 60; at++) {
        const text = 'x'.repeat(at) + needle + 'y'.repeat(100 - at);
        expect([text, found(s, text, 3)]).toEqual([text, expected(folded, exact, text)]);
      }
    }
  });

  it('refuses an empty needle', () => {
    expect(() => set([''], [])).toThrow(RangeError);
  });
});
