// Where the filter engine finds the regex compiler that keeps every pattern
// safe to run. The compiler (linearRegex.ts and its matcher) is loaded on first use,
// installed here either by a view that needs it at once and imports
// linearRegexReady.ts (the Settings page, the sync-pack import) or once it
// has loaded because the filter engine met a regex rule and asked for it.
// Whoever waits for it hears once it has arrived.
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
  const compile: LinearRegexCompiler = (pattern, caseSensitive) =>
    javascriptSyntaxError(pattern) ?? compileLinear(pattern, caseSensitive);
  compiler = shared[slot] = compile;
  for (const listener of [...listeners]) listener();
}

/** The compiler once it has arrived, else null (and it is asked for). */
export function linearRegexCompiler(): LinearRegexCompiler | null {
  if (!compiler) loadLinearRegex().catch((error: unknown) => reportRuntimeError(error, 'loading the regex engine'));
  return compiler;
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

/** JavaScript's message for a pattern it does not compile with the "u" flag, or null. */
export function javascriptSyntaxError(pattern: string): string | null {
  try {
    new RegExp(pattern, 'u');
    return null;
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    return message.startsWith('Invalid regular expression') ? message : `Invalid regular expression: ${message}`;
  }
}
