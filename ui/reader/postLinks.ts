// What decorates a post beyond its text: its address on the source's own web
// pages (for "Copy Link" and "Open in Browser"), its flags with the codes the
// menus filter by, and the GET kind of its number.
import { apiConfig, DEFAULT_SOURCE_ID, findSource } from '../data/api';
import type { Post } from '../data/api';
import { siteHost } from '../core/net/siteHosts';

// ---- Web links ----

function segment(value: string | number): string {
  return encodeURIComponent(typeof value === 'number' ? value.toFixed(0) : value);
}

/**
 * The thread's page on its source's own site. Without a source this is 4chan.
 * A source whose web address the page does not know (2chan, an unknown id)
 * gives undefined, and the menus leave their link items out.
 */
export function threadWebUrl(boardId: string, threadNo: number | string): string;
export function threadWebUrl(
  boardId: string,
  threadNo: number | string,
  sourceId: string | null | undefined,
): string | undefined;
export function threadWebUrl(
  boardId: string,
  threadNo: number | string,
  sourceId?: string | null,
): string | undefined {
  const web = findSource(sourceId || DEFAULT_SOURCE_ID)?.web;
  if (!web) return undefined;
  const origin = siteHost(web.host).origin;
  const board = segment(boardId);
  const thread = segment(threadNo);
  return web.threadPath === 'thread' ? `${origin}/${board}/thread/${thread}` : `${origin}/${board}/res/${thread}.html`;
}

/** `threadWebUrl` with the post's anchor; undefined where the thread has none. */
export function postWebUrl(boardId: string, threadNo: number | string, postNo: number | string): string;
export function postWebUrl(
  boardId: string,
  threadNo: number | string,
  postNo: number | string,
  sourceId: string | null | undefined,
): string | undefined;
export function postWebUrl(
  boardId: string,
  threadNo: number | string,
  postNo: number | string,
  sourceId?: string | null,
): string | undefined {
  const thread = threadWebUrl(boardId, threadNo, sourceId);
  if (!thread) return undefined;
  const web = findSource(sourceId || DEFAULT_SOURCE_ID)?.web;
  return `${thread}#${web?.threadPath === 'thread' ? 'p' : ''}${segment(postNo)}`;
}

/** The thread a post belongs to: its `resto`, or its own number for an opening post. */
export function postThreadNo(post: Pick<Post, 'no' | 'resto'>): number {
  return post.resto ? post.resto : post.no;
}

// ---- Flags ----

export interface PostFlag {
  kind: 'country' | 'boardFlag';
  code: string;
  name: string;
  emoji: string;
  imageUrl?: string;
}

const WHITE_FLAG = '\u{1F3F3}\u{FE0F}';

export const boardFlagEmojis: Readonly<Record<string, string>> = {
  AC: '\u{1F4B0}',
  AN: '\u{1F170}\u{FE0F}',
  BL: '\u{270A}',
  CF: '\u{1F3F4}',
  CM: '\u{1F6A9}',
  CT: '\u{1F3F4}',
  DM: '\u{1FACF}',
  EU: '\u{1F1EA}\u{1F1FA}',
  FC: '\u{26A1}',
  GN: '\u{1F40D}',
  GY: '\u{1F3F3}\u{FE0F}\u{200D}\u{1F308}',
  JH: '\u{262A}\u{FE0F}',
  KN: '\u{1F438}',
  MF: '\u{262A}\u{FE0F}',
  NB: '\u{1F528}',
  NZ: '\u{26A1}',
  PC: '\u{1F3F4}\u{200D}\u{2620}\u{FE0F}',
  PR: '\u{270C}\u{FE0F}',
  RE: '\u{1F418}',
  TM: '\u{2694}\u{FE0F}',
  TP: '\u{1F375}',
  TR: '\u{1F333}',
  UN: '\u{1F1FA}\u{1F1F3}',
  WP: '\u{1F44C}',
};

/** Board data is untrusted: a field that is not text counts as empty. */
function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Trimmed, upper case, letters A to Z only. */
export function normalizeFlagCode(code: unknown): string {
  return text(code).trim().toUpperCase().replace(/[^A-Z]/g, '');
}

function regionalIndicator(letter: string): string {
  return String.fromCodePoint(0x1f1e6 + letter.charCodeAt(0) - 65);
}

export function countryFlagEmoji(code: unknown): string {
  const letters = normalizeFlagCode(code);
  if (letters.length < 2) return WHITE_FLAG;
  return regionalIndicator(letters[0]) + regionalIndicator(letters[1]);
}

export function countryFlagImageUrl(code: unknown): string | undefined {
  const letters = normalizeFlagCode(code);
  if (letters.length < 2) return undefined;
  return `${apiConfig.staticBaseUrl}/image/country/${letters.slice(0, 2).toLowerCase()}.gif`;
}

export function boardFlagEmoji(code: unknown): string {
  const letters = normalizeFlagCode(code);
  if (!letters) return WHITE_FLAG;
  return boardFlagEmojis[letters] ?? countryFlagEmoji(letters);
}

/** The country flag, then the board flag; each at most once. */
export function buildPostFlags(post: Partial<Post>): PostFlag[] {
  const flags: PostFlag[] = [];
  const country = text(post.country);
  if (country.trim()) {
    const letters = normalizeFlagCode(country);
    const code = letters.length >= 2 ? letters.slice(0, 2) : country.trim().toUpperCase();
    const flag: PostFlag = { kind: 'country', code, name: text(post.country_name) || code, emoji: countryFlagEmoji(country) };
    const imageUrl = countryFlagImageUrl(country);
    if (imageUrl) flag.imageUrl = imageUrl;
    flags.push(flag);
  }
  const boardFlag = text(post.board_flag);
  if (boardFlag.trim()) {
    const code = normalizeFlagCode(boardFlag) || boardFlag.trim().toUpperCase();
    flags.push({ kind: 'boardFlag', code, name: text(post.flag_name) || code, emoji: boardFlagEmoji(boardFlag) });
  }
  return flags;
}

/** The codes the menus offer for filtering: country, then board flag, trimmed, upper case, once each. */
export function postFlagCodes(post: Partial<Post>): string[] {
  const codes: string[] = [];
  for (const raw of [post.country, post.board_flag]) {
    const code = text(raw).trim().toUpperCase();
    if (code && !codes.includes(code)) codes.push(code);
  }
  return codes;
}

// ---- GETs ----

export type GetKind = 'none' | 'dubs' | 'trips' | 'quads' | 'quints' | 'sexts';

const RUN_KINDS: readonly GetKind[] = ['none', 'none', 'dubs', 'trips', 'quads', 'quints', 'sexts'];

/** The run of equal digits a post number ends in. */
export function getKind(postNo: unknown): GetKind {
  if (typeof postNo !== 'number' || !Number.isFinite(postNo) || postNo < 11) return 'none';
  const digits = BigInt(Math.trunc(postNo)).toString();
  const last = digits[digits.length - 1];
  let run = 1;
  while (run < digits.length && digits[digits.length - 1 - run] === last) run++;
  return RUN_KINDS[Math.min(run, 6)];
}

export function getKindColor(kind: GetKind | string): string | undefined {
  switch (kind) {
    case 'dubs':
    case 'trips':
      return 'var(--accent)';
    case 'quads':
      return '#ff9f0a';
    case 'quints':
    case 'sexts':
      return '#ff453a';
    default:
      return undefined;
  }
}

export function isBoldGet(kind: GetKind | string): boolean {
  return kind === 'trips' || kind === 'quads' || kind === 'quints' || kind === 'sexts';
}
