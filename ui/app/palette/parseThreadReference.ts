// A thread named by a pasted link ("https://any.host/g/thread/123/title")
// or a short reference ("g/thread/123", "/g/ 123", "g 123").

export interface ThreadReference {
  /** As the user wrote it (case kept). */
  boardId: string;
  threadNo: number;
}

const LONG_FORM = /^\/?([a-z0-9]+)\/thread\/(\d+)\s*\/?$/i;
const SHORT_FORM = /^\/?([a-z0-9]+)[\s/]+(\d+)\s*\/?$/i;

function fromLink(text: string): ThreadReference | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  const pieces = url.pathname.split('/').filter((p) => p !== '');
  if (pieces.length < 3 || pieces[1] !== 'thread') return null;
  const boardId = pieces[0];
  const threadNo = parseInt(pieces[2], 10);
  return boardId && Number.isFinite(threadNo) && threadNo > 0 ? { boardId, threadNo } : null;
}

export function parseThreadReference(text: string): ThreadReference | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  if (trimmed.startsWith('http://') || trimmed.startsWith('https://')) {
    const linked = fromLink(trimmed);
    if (linked) return linked;
  }
  const match = LONG_FORM.exec(trimmed) ?? SHORT_FORM.exec(trimmed);
  if (!match) return null;
  const threadNo = parseInt(match[2], 10);
  if (!Number.isFinite(threadNo) || threadNo <= 0) return null;
  return { boardId: match[1], threadNo };
}

/** Trimmed, one leading and then one trailing "/" removed, lower-cased. */
export function normalizePaletteQuery(text: string): string {
  let q = text.trim();
  if (q.startsWith('/')) q = q.slice(1);
  if (q.endsWith('/')) q = q.slice(0, -1);
  return q.toLowerCase();
}
