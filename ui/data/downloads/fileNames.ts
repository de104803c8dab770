// File names for downloaded media: made safe to be one component of a path on
// any desktop system, taken from an address when the caller gives none, and
// sorted into a kind by their extension.

export type DownloadKind = 'image' | 'video' | 'other';

/** The most bytes (UTF-8) a saved name may have: ".part" and " (n)" still fit under 255. */
export const MAX_FILE_NAME_BYTES = 240;
/** A longer tail after the last dot is no extension worth keeping when a name is cut. */
const MAX_KEPT_EXTENSION_BYTES = 32;

const WHITE_SPACE = '\\u0009-\\u000d\\u0020\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';
const EDGE_WHITE_SPACE = new RegExp(`^[${WHITE_SPACE}]+|[${WHITE_SPACE}]+$`, 'gu');
const WHITE_SPACE_RUN = new RegExp(`[${WHITE_SPACE}]+`, 'gu');
// Path separators and the characters Windows refuses, control characters
// (C0, DEL, C1), the bidirectional controls that make a name display as
// something else ("gpj.exe" shown as "exe.jpg"), and lone surrogates, which
// have no UTF-8 form at all.
const UNSAFE = /[<>:"/\\|?*\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
const DEVICE_NAMES = new Set([
  'CON', 'PRN', 'AUX', 'NUL',
  ...Array.from({ length: 9 }, (_, i) => `COM${i + 1}`),
  ...Array.from({ length: 9 }, (_, i) => `LPT${i + 1}`),
]);

const trimWhiteSpace = (text: string) => text.replace(EDGE_WHITE_SPACE, '');
const utf8 = new TextEncoder();
const byteLength = (text: string) => utf8.encode(text).length;

/** The text's user-perceived characters, so a cut never splits an emoji or an accent from its letter. */
function characters(text: string): string[] {
  const Segmenter = (Intl as { Segmenter?: typeof Intl.Segmenter }).Segmenter;
  if (Segmenter) return Array.from(new Segmenter(undefined, { granularity: 'grapheme' }).segment(text), (s) => s.segment);
  return Array.from(text);
}

/** The longest start of `text` of at most `limit` bytes, ending between whole characters. */
function cutToBytes(text: string, limit: number): string {
  let out = '';
  let used = 0;
  for (const ch of characters(text)) {
    const size = byteLength(ch);
    if (used + size > limit) break;
    out += ch;
    used += size;
  }
  return out;
}

/** Cuts a name to MAX_FILE_NAME_BYTES, keeping a short extension whole. */
export function capFileName(name: string): string {
  if (byteLength(name) <= MAX_FILE_NAME_BYTES) return name;
  const dot = name.lastIndexOf('.');
  const extension = dot > 0 ? name.slice(dot) : '';
  if (extension && byteLength(extension) <= MAX_KEPT_EXTENSION_BYTES) {
    const stem = trimWhiteSpace(cutToBytes(name.slice(0, dot), MAX_FILE_NAME_BYTES - byteLength(extension)));
    return (stem || 'download') + extension;
  }
  return trimWhiteSpace(cutToBytes(name, MAX_FILE_NAME_BYTES)) || 'download';
}

/** A name made fit to be one component of a path: no separators, controls or reserved names, at most 240 bytes. */
export function sanitizeFileName(name: string): string {
  if (trimWhiteSpace(name) === '') return 'download';
  let out = trimWhiteSpace(name).replace(UNSAFE, '_');
  out = out.replace(WHITE_SPACE_RUN, ' ');
  out = out.replace(/\.+$/u, '');
  out = trimWhiteSpace(out);
  const dot = out.indexOf('.');
  const device = (dot < 0 ? out : out.slice(0, dot)).toUpperCase();
  if (DEVICE_NAMES.has(device)) out = `_${out}`;
  if (out === '') return 'download';
  return capFileName(out);
}

/** The last path piece of an address, as written (escapes kept); "download" when there is none. */
export function fileNameFromUrl(url: string): string {
  try {
    const pieces = new URL(url).pathname.split('/').filter((p) => p !== '');
    if (pieces.length > 0) return pieces[pieces.length - 1];
  } catch {
    // not an absolute URL: fall back to the text itself
  }
  const tail = url.slice(url.lastIndexOf('/') + 1);
  if (tail === '') return 'download';
  return tail.split('?')[0];
}

const IMAGE_EXTENSIONS = new Set(['jpg', 'jpeg', 'png', 'gif', 'webp', 'bmp']);
const VIDEO_EXTENSIONS = new Set(['webm', 'mp4', 'mov', 'm4v']);

/** The kind a name's extension names; nothing when it has none. */
export function kindFromName(name: string): DownloadKind | undefined {
  const lower = name.toLowerCase();
  const dot = lower.lastIndexOf('.');
  if (dot < 0 || dot === lower.length - 1) return undefined;
  const extension = lower.slice(dot + 1);
  if (IMAGE_EXTENSIONS.has(extension)) return 'image';
  if (VIDEO_EXTENSIONS.has(extension)) return 'video';
  return 'other';
}
