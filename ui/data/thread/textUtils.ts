// Small text functions shared by the views: entity decoding, comment HTML to
// plain text, truncation, relative times, byte sizes and short ids.
import { markupToText } from './commentMarkup';

const entityReplacements: readonly [RegExp, string][] = [
  [/&gt;/g, '>'],
  [/&lt;/g, '<'],
  [/&quot;/g, '"'],
  [/&amp;/g, '&'],
  [/&#039;/g, "'"],
  [/&#39;/g, "'"],
  [/&apos;/g, "'"],
];

/** Decodes the few entities the imageboards write, in a fixed order, each once. */
export function decodeEntities(text: string | null | undefined): string {
  if (!text) return '';
  if (!text.includes('&')) return text;
  let out = text;
  for (const [pattern, replacement] of entityReplacements) out = out.replace(pattern, replacement);
  return out;
}

/**
 * Comment HTML as plain text: line breaks kept (a line end right after a
 * break belongs to it), a table's rows one a line, other tags removed,
 * entities decoded, trimmed. One forward pass over the markup.
 */
export function htmlToText(html: string | null | undefined): string {
  if (!html) return '';
  return decodeEntities(markupToText(html)).trim();
}

/** The first n characters (code points: an emoji or another astral character is never split). */
export function firstChars(text: string, n: number): string {
  if (text.length <= n) return text;
  let out = '';
  let count = 0;
  for (const ch of text) {
    if (count >= n) break;
    out += ch;
    count += 1;
  }
  return out;
}

/** At most n characters; longer text ends in "…". Characters are code points, as in `firstChars`. */
export function truncate(text: string, n: number): string {
  if (text.length <= n) return text;
  const chars = Array.from(text);
  if (chars.length <= n) return text;
  return `${chars.slice(0, Math.max(0, n - 1)).join('')}…`;
}

const MINUTE = 60_000;
const HOUR = 3_600_000;
const DAY = 86_400_000;

/** "just now", "5m ago", "3h ago", "2d ago", then the date ("Mar 4", or "Mar 4, 2023" in another year). */
export function formatRelativeTime(unixSeconds: number, now: number = Date.now()): string {
  const d = now - unixSeconds * 1000;
  const minutes = Math.floor(d / MINUTE);
  const hours = Math.floor(d / HOUR);
  const days = Math.floor(d / DAY);
  if (minutes < 1) return 'just now';
  if (minutes < 60) return `${minutes}m ago`;
  if (hours < 24) return `${hours}h ago`;
  if (days < 7) return `${days}d ago`;
  const date = new Date(unixSeconds * 1000);
  const otherYear = date.getFullYear() !== new Date(now).getFullYear();
  return date.toLocaleDateString('en-US', { month: 'short', day: 'numeric', ...(otherYear ? { year: 'numeric' } : {}) });
}

export function formatBytes(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / (1024 * 1024)).toFixed(1)} MB`;
}

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

/** n random base-36 characters. */
export function randomBase36(n: number): string {
  const bytes = new Uint8Array(n);
  const random = (globalThis as { crypto?: Crypto }).crypto;
  if (typeof random?.getRandomValues === 'function') random.getRandomValues(bytes);
  else for (let i = 0; i < n; i++) bytes[i] = Math.floor(Math.random() * 256);
  // 252 is the largest multiple of 36 below 256; reject above it to stay unbiased.
  let out = '';
  for (let i = 0; i < n; i++) {
    let b = bytes[i];
    while (b >= 252) b = Math.floor(Math.random() * 252);
    out += BASE36[b % 36];
  }
  return out;
}

/** The time in base 36 followed by 6 random base-36 characters. */
export function makeId(now: number = Date.now()): string {
  return `${now.toString(36)}${randomBase36(6)}`;
}
