// What the thread header shows and resolves: the lifetime estimate, the
// post-number box's reading, the quote previews and the cross-board routes.
import type { Post } from '../../data/api';
import { decodeEntities, htmlToText } from '../../data/thread';
import { boardPath, threadPath } from '../../core/routes/paths';
import type { QuotePreview } from '../comment/quotePreview';

export interface LifetimeEstimate {
  label: 'Critical' | 'Danger' | 'Warning' | 'Safe';
  time: string;
  color: string;
}

/** From the highest ratio down: the first band whose floor the ratio reaches. */
const LIFETIME_BANDS: readonly (LifetimeEstimate & { from: number })[] = [
  { from: 0.95, label: 'Critical', time: '~5m', color: '#FF453A' },
  { from: 0.9, label: 'Critical', time: '<1h', color: '#FF453A' },
  { from: 0.7, label: 'Danger', time: '~6h', color: '#FF9F0A' },
  { from: 0.5, label: 'Warning', time: '~12h', color: '#FFD60A' },
  { from: 0.3, label: 'Safe', time: '>1d', color: '#30D158' },
  { from: -Infinity, label: 'Safe', time: '>2d', color: '#30D158' },
];

/** The badge's estimate, or null while it is turned off or the thread has no post. */
export function lifetimeEstimate(postCount: number, bumpLimit: number, enabled: boolean): LifetimeEstimate | null {
  if (!enabled || postCount < 1) return null;
  const ratio = postCount / bumpLimit;
  const { label, time, color } = LIFETIME_BANDS.find((b) => ratio >= b.from)!;
  return { label, time, color };
}

export function bumpLimitPercent(postCount: number, bumpLimit: number): number {
  return Math.min(100, Math.round((postCount / bumpLimit) * 100));
}

/** The number the post-number box names: its leading base-10 digits, or null. */
export function readPostNumber(text: string): number | null {
  const digits = /^\s*([+-]?\d+)/.exec(text);
  if (!digits) return null;
  const n = Number.parseInt(digits[1], 10);
  return Number.isSafeInteger(n) ? n : null;
}

export const QUOTE_SNIPPET_LENGTH = 220;

export function quotePreviewOf(post: Post, replyCount: number): QuotePreview {
  const com = typeof post.com === 'string' ? post.com : '';
  return {
    postId: post.no,
    subject: typeof post.sub === 'string' ? decodeEntities(post.sub) : '',
    name: typeof post.name === 'string' ? post.name : undefined,
    posterId: typeof post.id === 'string' && post.id ? post.id : undefined,
    snippet: com ? Array.from(htmlToText(com)).slice(0, QUOTE_SNIPPET_LENGTH).join('') : '',
    time: typeof post.time === 'number' ? post.time : undefined,
    replyCount,
  };
}

/** Where a cross-board link goes; a post number in the link is not used. */
export function boardLinkRoute(board: string, threadId?: string): string {
  return threadId ? threadPath(board, threadId) : boardPath(board);
}

export function postsLabel(n: number): string {
  return `${n} ${n === 1 ? 'post' : 'posts'}`;
}
