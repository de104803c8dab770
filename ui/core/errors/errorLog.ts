import { appVersion } from '../buildConfig';

// The runtime error log: a short diagnostic list in the web view's local
// storage, newest first. The page writes it and never reads it back for
// display; support asks for it.

export const RUNTIME_ERRORS_KEY = 'driftwell-runtime-errors-v1';
export const RUNTIME_ERRORS_LIMIT = 20;
export const RUNTIME_ERROR_EVENT = 'driftwell:runtime-error';

export interface RuntimeErrorRecord {
  version: string;
  name: string;
  message: string;
  stack: string;
  componentStack: string;
  pathname: string;
  userAgent: string;
  occurredAt: string;
}

/** Name, message and stack of a thrown value; values that are no error get plain stand-ins. */
export function describeError(error: unknown): { name: string; message: string; stack: string } {
  if (error instanceof Error) {
    return { name: error.name, message: error.message, stack: error.stack ?? '' };
  }
  if (error && typeof error === 'object') {
    const e = error as Record<string, unknown>;
    return {
      name: typeof e.name === 'string' ? e.name : 'Error',
      message: typeof e.message === 'string' ? e.message : String(error),
      stack: typeof e.stack === 'string' ? e.stack : '',
    };
  }
  return { name: 'Error', message: String(error), stack: '' };
}

export function buildRuntimeErrorRecord(error: unknown, componentStack = ''): RuntimeErrorRecord {
  const { name, message, stack } = describeError(error);
  return {
    version: appVersion,
    name,
    message,
    stack,
    componentStack,
    pathname: window.location.pathname,
    userAgent: navigator.userAgent,
    occurredAt: new Date().toISOString(),
  };
}

/** Puts a record at the head of the log. Never fails: an unreadable log drops the record. */
export function recordRuntimeError(record: RuntimeErrorRecord): void {
  try {
    const text = window.localStorage.getItem(RUNTIME_ERRORS_KEY);
    const parsed: unknown = text ? JSON.parse(text) : [];
    const list = Array.isArray(parsed) ? parsed : [];
    const next = [record, ...list].slice(0, RUNTIME_ERRORS_LIMIT);
    window.localStorage.setItem(RUNTIME_ERRORS_KEY, JSON.stringify(next));
  } catch {
    // Diagnostics only: a log that cannot be kept is not worth a second failure.
  }
}

/**
 * Records a caught error, writes it to the console and announces it on the
 * window. `context` names where it was caught ("[route-error]", ...).
 */
export function reportRuntimeError(error: unknown, context: string, componentStack = ''): RuntimeErrorRecord {
  const record = buildRuntimeErrorRecord(error, componentStack);
  console.error(context, record);
  recordRuntimeError(record);
  window.dispatchEvent(new CustomEvent(RUNTIME_ERROR_EVENT, { detail: record }));
  return record;
}
