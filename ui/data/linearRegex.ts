// Users' regular expressions, matched in time proportional to the text: a
// JavaScript pattern (the "u" flag's syntax) is rewritten into the syntax of
// re2js, an RE2 engine that never backtracks, so a rule such as (a+)+$ costs
// one pass over a post like any other. What RE2 cannot do in one pass is
// refused with a message: backreferences, lookahead, captures inside a
// lookbehind, repeat counts over 1000 and Unicode properties it does not know.
//
// This module is loaded on demand (it carries the engine's Unicode tables);
// linearRegexLoader.ts hands its compiler to the filter engine.
import { RE2JS } from 're2js';

/** JavaScript's \s: the members of a character class. */
const SPACE = '\\t\\n\\x0b\\f\\r \\xa0\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}';
/** JavaScript's \S, as ranges, so that it can stand inside a class too. */
const NOT_SPACE =
  '\\x00-\\x08\\x0e-\\x1f\\x21-\\x9f\\xa1-\\x{167f}\\x{1681}-\\x{1fff}\\x{200b}-\\x{2027}\\x{202a}-\\x{202e}' +
  '\\x{2030}-\\x{205e}\\x{2060}-\\x{2fff}\\x{3001}-\\x{fefe}\\x{ff00}-\\x{10ffff}';
/** JavaScript's dot without the s flag: anything but a line terminator. */
const DOT = '[^\\n\\r\\x{2028}\\x{2029}]';

/** Long General_Category names JavaScript takes, by the short names RE2 knows. */
const CATEGORY: Record<string, string> = {
  Letter: 'L', Uppercase_Letter: 'Lu', Lowercase_Letter: 'Ll', Titlecase_Letter: 'Lt',
  Modifier_Letter: 'Lm', Other_Letter: 'Lo', Mark: 'M', Combining_Mark: 'M', Nonspacing_Mark: 'Mn',
  Spacing_Mark: 'Mc', Enclosing_Mark: 'Me', Number: 'N', Decimal_Number: 'Nd', digit: 'Nd', Letter_Number: 'Nl',
  Other_Number: 'No', Punctuation: 'P', punct: 'P', Connector_Punctuation: 'Pc', Dash_Punctuation: 'Pd',
  Open_Punctuation: 'Ps', Close_Punctuation: 'Pe', Initial_Punctuation: 'Pi', Final_Punctuation: 'Pf',
  Other_Punctuation: 'Po', Symbol: 'S', Math_Symbol: 'Sm', Currency_Symbol: 'Sc', Modifier_Symbol: 'Sk',
  Other_Symbol: 'So', Separator: 'Z', Space_Separator: 'Zs', Line_Separator: 'Zl', Paragraph_Separator: 'Zp',
  Other: 'C', Control: 'Cc', cntrl: 'Cc', Format: 'Cf', Surrogate: 'Cs', Private_Use: 'Co', Unassigned: 'Cn',
};
/** Cased_Letter (LC): Lu, Ll and Lt, which RE2 has no one name for. */
const CASED = '\\p{Lu}\\p{Ll}\\p{Lt}';

class Refused extends Error {}

const hex = (cp: number) => `\\x{${cp.toString(16)}}`;

/** A \p{…} or \P{…} escape in RE2's syntax, inside a class or standing alone. */
function property(negated: boolean, name: string, inClass: boolean): string {
  const value = name.replace(/^(?:Script|sc|General_Category|gc)=/, '');
  if (value === 'ASCII') {
    const ranges = negated ? '\\x80-\\x{10ffff}' : '\\x00-\\x7f';
    return inClass ? ranges : `[${ranges}]`;
  }
  const p = negated ? 'P' : 'p';
  if (value === 'Cased_Letter' || value === 'LC') {
    if (!negated) return inClass ? CASED : `[${CASED}]`;
    if (inClass) throw new Refused(`\\P{${name}} inside a class is not supported in filters`);
    return `[^${CASED}]`;
  }
  return `\\${p}{${CATEGORY[value] ?? value}}`;
}

/**
 * The RE2 pattern that matches what the JavaScript pattern matches, for a
 * pattern that JavaScript already compiles with the "u" flag.
 */
export function toRe2Syntax(source: string): string {
  let out = '';
  let inClass = false;
  // One entry per open group: whether it is or lies inside a lookbehind.
  const groups: boolean[] = [];
  let i = 0;
  const at = (k: number) => source[i + k] ?? '';
  while (i < source.length) {
    const ch = source[i];
    if (ch === '\\') {
      const next = at(1);
      if (/[1-9]/.test(next) || next === 'k') throw new Refused('backreferences (\\1, \\k<name>) are not supported in filters');
      if (next === 's' || next === 'S') {
        const set = next === 's' ? SPACE : NOT_SPACE;
        out += inClass ? set : `[${set}]`;
        i += 2;
      } else if (next === '0' || (inClass && next === 'b')) {
        // NUL, and a backspace as JavaScript reads \b inside a class.
        out += next === '0' ? '\\x00' : '\\x08';
        i += 2;
      } else if (next === 'c') {
        out += hex(source.charCodeAt(i + 2) % 32);
        i += 3;
      } else if (next === 'u' && at(2) === '{') {
        const end = source.indexOf('}', i);
        out += hex(parseInt(source.slice(i + 3, end), 16));
        i = end + 1;
      } else if (next === 'u') {
        let cp = parseInt(source.slice(i + 2, i + 6), 16);
        i += 6;
        // A surrogate pair written as two escapes is one character.
        const low = /^\\u(d[c-f][0-9a-f]{2})/i.exec(source.slice(i));
        if (cp >= 0xd800 && cp < 0xdc00 && low) {
          cp = 0x10000 + ((cp - 0xd800) << 10) + (parseInt(low[1], 16) - 0xdc00);
          i += 6;
        }
        out += hex(cp);
      } else if (next === 'p' || next === 'P') {
        const end = source.indexOf('}', i);
        out += property(next === 'P', source.slice(i + 3, end), inClass);
        i = end + 1;
      } else {
        // \d \w \b \f \n \r \t \v \xHH and escaped punctuation read alike in both.
        out += ch + next;
        i += 2;
      }
      continue;
    }
    if (inClass) {
      if (ch === ']') inClass = false;
      // A [ inside a class is a plain character here, and would start [:alpha:] there.
      out += ch === '[' ? '\\[' : ch;
      i += 1;
      continue;
    }
    if (ch === '[') {
      // JavaScript's empty class matches nothing and its [^] everything.
      if (at(1) === ']') {
        out += '[^\\x00-\\x{10ffff}]';
        i += 2;
      } else if (at(1) === '^' && at(2) === ']') {
        out += '[\\x00-\\x{10ffff}]';
        i += 3;
      } else {
        inClass = true;
        out += ch;
        i += 1;
      }
      continue;
    }
    if (ch === '(') {
      const head = source.slice(i, i + 4);
      const inLookbehind = groups.at(-1) === true;
      if (head.startsWith('(?=') || head.startsWith('(?!')) throw new Refused('lookahead ((?= and (?!) is not supported in filters');
      if (head === '(?<=' || head === '(?<!') {
        groups.push(true);
        out += head;
        i += 4;
        continue;
      }
      const capturing = !source.startsWith('(?:', i);
      if (capturing && inLookbehind) throw new Refused('a capturing group inside a lookbehind is not supported in filters');
      groups.push(inLookbehind);
      if (source.startsWith('(?<', i)) {
        out += '(?P<';
        i += 3;
      } else {
        out += ch;
        i += 1;
      }
      continue;
    }
    if (ch === ')') groups.pop();
    out += ch === '.' ? DOT : ch;
    i += 1;
  }
  return out;
}

/** Why re2js refused a pattern, in the rule's words. */
function engineReason(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error);
  return message.replace(/^error parsing regexp:\s*/, '');
}

/**
 * The compiled rule, or the message that says why the pattern cannot be a
 * filter, for a pattern that JavaScript compiles with the "u" flag.
 */
export function compileLinearRegex(pattern: string, caseSensitive: boolean): { test(text: string): boolean } | string {
  try {
    const re = RE2JS.compile(toRe2Syntax(pattern), RE2JS.LOOKBEHINDS | (caseSensitive ? 0 : RE2JS.CASE_INSENSITIVE));
    return { test: (text: string) => re.test(text) };
  } catch (error) {
    const reason = error instanceof Refused ? error.message : engineReason(error);
    return `This pattern cannot be used as a filter: ${reason}.`;
  }
}
