// What a failed catalog or thread request says. The built-in proxy names a
// failure's kind in a response header and says it as a sentence in a small
// JSON body {error}; the message is that sentence, then the status line
// ("Failed to fetch catalog: 503") as its second line. Without the header the
// body is not read and the message is the status line alone.
import { findSource } from './imageboardSources';
import { siteHost } from '../../core/net/siteHosts';

export const FAILURE_HEADER = 'X-Driftwell-Failure';

export type FailedRequest = 'boards' | 'catalog' | 'thread';

/** The body is small JSON; anything longer is not a failure sentence. */
const MAX_BODY_CHARS = 8192;
const MAX_SENTENCE_CHARS = 300;

/** The status line a failed request has always carried. */
export function statusLine(what: FailedRequest, status: number): string {
  return `Failed to fetch ${what}: ${status}`;
}

/** A sentence from the body: one line of printable text, bounded; null for anything else. */
function bodySentence(body: string): string | null {
  if (body.length > MAX_BODY_CHARS) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return null;
  }
  const error = (parsed as { error?: unknown } | null)?.error;
  if (typeof error !== 'string') return null;
  const line = error.replace(/[\u0000-\u001f\u007f-\u009f\u2028\u2029]+/g, ' ').replace(/\s+/g, ' ').trim();
  if (line === '') return null;
  return line.length > MAX_SENTENCE_CHARS ? `${line.slice(0, MAX_SENTENCE_CHARS - 1)}\u2026` : line;
}

function sourceName(source: string): string {
  return findSource(source)?.name ?? source;
}

/** The host a source's data comes from, as the page knows it; null where it knows none. */
function sourceHostName(source: string): string | null {
  const key = findSource(source)?.web?.host;
  if (!key) return null;
  try {
    return new URL(siteHost(key).origin).hostname;
  } catch {
    return null;
  }
}

/** The page's own sentence for a kind, where the proxy's body gave none. */
function kindSentence(kind: string, what: FailedRequest, source: string): string | null {
  const name = sourceName(source);
  switch (kind) {
    case 'challenge':
      return `${name} answered with a browser check that Driftwell cannot pass.`;
    case 'gone':
      if (what === 'thread') return `This thread is no longer on ${name}.`;
      if (what === 'catalog') return `This board is no longer on ${name}.`;
      return null;
    case 'unreachable': {
      const host = sourceHostName(source);
      return host ? `Driftwell could not reach ${name} at ${host}.` : `Driftwell could not reach ${name}.`;
    }
    default:
      return null;
  }
}

/** The message of a failed answer (one that is not ok). */
export async function failureMessage(response: Response, what: FailedRequest, source: string): Promise<string> {
  const line = statusLine(what, response.status);
  const kind = response.headers.get(FAILURE_HEADER)?.trim().toLowerCase();
  if (!kind) return line;
  let sentence: string | null = null;
  try {
    sentence = bodySentence(await response.text());
  } catch {
    // A body that cannot be read leaves the page's own sentence.
  }
  sentence ??= kindSentence(kind, what, source);
  return sentence ? `${sentence}\n${line}` : line;
}
