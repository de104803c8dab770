// Where the filter engine finds the regex compiler that keeps every pattern
// safe to run. The compiler (linearRegex.ts and the RE2 engine, a script of
// their own) is loaded on first use: by a view that takes patterns (the
// Settings filters, the saved searches), by the sync-pack import, by a view
// that judges a regex rule (it waits for it), or once the filter engine met a
// regex rule and asked for it. Whoever waits for it hears once it has arrived.
// Tests install it at once through linearRegexReady.ts.
import { reportRuntimeError } from '../../core/errors/errorLog';

/** A compiled user pattern: whether it matches anywhere in a text. */
export interface LinearRegex {
  test(text: string): boolean;
  /** Present when the pattern matches exactly where one of these texts is a substring (test says the same). */
  readonly literals?: readonly string[];
  /**
   * Texts that every match holds, so that a text without one of them does
   * not match; lower-cased for a case-insensitive pattern, whose matches
   * hold them once the text is lower-cased.
   */
  readonly required?: readonly string[];
  /** True when every match holds a character past ASCII: a text of ASCII alone does not match. */
  readonly pastAscii?: boolean;
}

/** The compiled pattern, or why it cannot be a filter. */
export type LinearRegexCompiler = (pattern: string, caseSensitive: boolean) => LinearRegex | string;

// Kept on the global object: the page has one copy of this module, but tests
// that reset their modules make new ones, and the compiler is loaded once.
const slot = Symbol.for('driftwell.linearRegexCompiler');
const shared = globalThis as { [slot]?: LinearRegexCompiler };
let compiler: LinearRegexCompiler | null = shared[slot] ?? null;
let loading: Promise<void> | null = null;
const listeners = new Set<() => void>();

/** Installs the engine's compiler; a pattern JavaScript does not compile gets JavaScript's message. */
export function installLinearRegex(compileLinear: LinearRegexCompiler): void {
  const compile: LinearRegexCompiler = (pattern, caseSensitive) => {
    const syntax = javascriptSyntaxError(pattern);
    if (syntax !== null) return syntax;
    try {
      return compileLinear(pattern, caseSensitive);
    } catch (error) {
      // No pattern may throw out of the filters: what the compiler did not
      // foresee is a refusal like any other.
      return `This pattern cannot be used as a filter: ${error instanceof Error ? error.message : String(error)}.`;
    }
  };
  compiler = shared[slot] = compile;
  for (const listener of [...listeners]) listener();
}

/** The compiler once it has arrived, else null (and it is asked for). */
export function linearRegexCompiler(): LinearRegexCompiler | null {
  if (!compiler) loadLinearRegex().catch((error: unknown) => reportRuntimeError(error, 'loading the regex engine'));
  return compiler;
}

/** Whether the compiler has arrived. */
export function linearRegexInstalled(): boolean {
  return compiler !== null;
}

/** Resolves once the compiler is there. */
export function loadLinearRegex(): Promise<void> {
  if (compiler) return Promise.resolve();
  loading ??= import('./linearRegex').then(
    (engine) => installLinearRegex(engine.compileLinearRegex),
    (error: unknown) => {
      // A failed load may be tried again by the next rule that needs it.
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** Calls `listener` when the compiler arrives; returns the unsubscribe. */
export function onLinearRegexInstalled(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/**
 * Why a pattern cannot be used, or null: the one guard of filter rules (flags
 * "u" or "iu") and saved searches (flag "i"). A saved search must read as
 * JavaScript reads it with its own flag and, because it runs on the same
 * engine, also with "u"; until the engine has come only the syntax is
 * checked (whoever takes patterns loads it first).
 */
export function patternRefusal(pattern: string, flags: 'u' | 'iu' | 'i'): string | null {
  if (flags === 'i') {
    const own = javascriptSyntaxError(pattern, 'i');
    if (own !== null) return own;
  }
  const compile = compiler;
  if (!compile) return javascriptSyntaxError(pattern);
  const compiled = compile(pattern, flags === 'u');
  return typeof compiled === 'string' ? compiled : null;
}

/** JavaScript's message for a pattern it does not compile with these flags ("u" when not given), or null. */
export function javascriptSyntaxError(pattern: string, flags = 'u'): string | null {
  try {
    new RegExp(pattern, flags);
    return null;
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    return message.startsWith('Invalid regular expression') ? message : `Invalid regular expression: ${message}`;
  }
}
