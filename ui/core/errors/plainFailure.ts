// A failure as a user reads it: a plain sentence first, and the technical
// cause (the host's or the server's own words) kept beside it for a second,
// smaller line. A message that is already plain has no cause line. A message
// whose first line is a sentence and whose second is a status line ("Failed
// to fetch catalog: 503") was said plainly where it arose: the built-in proxy
// names what went wrong, and that sentence is the summary.

export interface PlainFailure {
  summary: string;
  /** The message as it came, when the summary says it in other words. */
  cause: string | null;
}

export const UNREACHABLE = 'Could not reach the server. Check your connection.';

// What the host's HTTP service and the web view say when a request never got an answer.
const NETWORK =
  /error sending request|could ?n[o']t resolve|failed to connect|could ?n[o']t connect|connection (refused|reset|closed)|timed? ?out|timeout was reached|network ?error|network is unreachable|failed to fetch|load failed|\bssl\b|\btls\b|certificate/i;
// "Failed to fetch boards: 503", "Token request failed: 401".
const STATUS = /(?:fail|error)[^:]*:\s*(\d{3})\s*$/i;

function statusSentence(status: number): string {
  if (status === 404) return 'The server does not have what was asked for.';
  if (status === 401 || status === 403) return 'The server refused the request.';
  if (status === 429) return 'The server is busy. Try again in a moment.';
  if (status >= 500) return 'The server is having trouble. Try again in a moment.';
  return `The server answered with an error (${status}).`;
}

/** The sentence and the status line of a failure stated where it arose; null for any other message. */
export function statedFailure(message: string): PlainFailure | null {
  const lines = message.trim().split('\n');
  if (lines.length !== 2) return null;
  const [sentence, cause] = lines.map((line) => line.trim());
  if (sentence === '' || STATUS.test(sentence) || !STATUS.test(cause)) return null;
  return { summary: sentence, cause };
}

export function plainFailure(message: string): PlainFailure {
  const stated = statedFailure(message);
  if (stated) return stated;
  const text = message.trim();
  if (text === '') return { summary: 'Something went wrong.', cause: null };
  // A status first: "Failed to fetch boards: 503" had an answer.
  const status = STATUS.exec(text);
  if (status) return { summary: statusSentence(Number(status[1])), cause: text };
  if (NETWORK.test(text)) return { summary: UNREACHABLE, cause: text };
  if (/^unexpected answer/i.test(text)) return { summary: 'The server sent an answer that could not be read.', cause: text };
  return { summary: text, cause: null };
}

/** `EmptyState`'s description and detail for a failure. */
export function failureState(message: string): { description: string; detail?: string } {
  const { summary, cause } = plainFailure(message);
  return cause ? { description: summary, detail: cause } : { description: summary };
}

/** failureState for a failure stated where it arose; any other message is the description as it stands. */
export function statedFailureState(message: string): { description: string; detail?: string } {
  const stated = statedFailure(message);
  return stated ? { description: stated.summary, detail: stated.cause ?? undefined } : { description: message };
}
