// Moving through a thread: the reader keys, the thread map's markers and
// when the map and the scroll buttons show. Pure functions over the listed
// posts; the page applies what they answer.
import type { Post } from '../../data/api';
import type { ThreadViewMode } from '../../core/settings/normalizers';

export type Align = 'start' | 'center' | 'end';

export const FLASH_MS = 2000;
export const MINIMAP_MIN_POSTS = 25;
export const MINIMAP_MIN_WIDTH = 768;
export const MINIMAP_MAX_MARKERS = 28;
export const SCROLL_BUTTONS_MIN_POSTS = 11;

/** Whether a key press comes from somewhere the user types. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const tag = target.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return target.closest('[contenteditable="true"]') !== null;
}

export interface ReaderKeyState {
  viewMode: ThreadViewMode;
  displayed: readonly Post[];
  selectedPostNo: number | null;
  firstUnreadNo: number | null;
  replyMap: ReadonlyMap<number, readonly number[]>;
  quoteMap: ReadonlyMap<number, readonly number[]>;
  postIndex: ReadonlyMap<number, Post>;
}

export interface ReaderKeyEvent {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  target: EventTarget | null;
}

export type ReaderKeyAnswer =
  /** One of the reader keys: its default is prevented; `jump` is where it goes, if anywhere. */
  | { handled: true; jump: { no: number; align: Align } | null }
  | { handled: false };

const READER_KEYS = new Set(['j', 'k', 'u', '[', ']']);
const NOT_MINE: ReaderKeyAnswer = { handled: false };

function step(displayed: readonly Post[], selected: number | null, forward: boolean): number | null {
  if (displayed.length === 0) return null;
  const at = selected === null ? -1 : displayed.findIndex((p) => p.no === selected);
  if (at < 0) return displayed[forward ? 0 : displayed.length - 1].no;
  const next = forward ? Math.min(at + 1, displayed.length - 1) : Math.max(at - 1, 0);
  return displayed[next].no;
}

/** Of the posts replying to `no`, the first numbered above it, else the first of them. */
export function firstReplyOf(no: number, replyMap: ReadonlyMap<number, readonly number[]>): number | null {
  const replies = [...(replyMap.get(no) ?? [])].sort((a, b) => a - b);
  if (replies.length === 0) return null;
  return replies.find((r) => r > no) ?? replies[0];
}

/** The highest number `no` quotes that is a post of this thread. */
export function lastQuotedOf(no: number, quoteMap: ReadonlyMap<number, readonly number[]>, postIndex: ReadonlyMap<number, Post>): number | null {
  let best: number | null = null;
  for (const q of quoteMap.get(no) ?? []) if (postIndex.has(q) && (best === null || q > best)) best = q;
  return best;
}

/** What a key press means for the Posts view's reader keys. */
export function readerKey(event: ReaderKeyEvent, state: ReaderKeyState): ReaderKeyAnswer {
  const key = event.key.toLowerCase();
  if (!READER_KEYS.has(key)) return NOT_MINE;
  if (state.viewMode !== 'normal' || event.ctrlKey || event.metaKey || event.altKey) return NOT_MINE;
  if (isEditableTarget(event.target)) return NOT_MINE;
  const { selectedPostNo: selected } = state;
  let jump: { no: number; align: Align } | null = null;
  const to = (no: number | null, align: Align = 'center') => {
    if (no !== null) jump = { no, align };
  };
  if (key === 'j' || key === 'k') to(step(state.displayed, selected, key === 'j'));
  else if (key === 'u') to(state.firstUnreadNo, 'start');
  else if (selected !== null && key === ']') to(firstReplyOf(selected, state.replyMap));
  else if (selected !== null && key === '[') to(lastQuotedOf(selected, state.quoteMap, state.postIndex));
  return { handled: true, jump };
}

export interface MinimapMarker {
  id: string;
  topPct: number;
  color: string;
  title: string;
}

export interface MarkerInput {
  displayed: readonly Post[];
  /** In thread order. */
  highlightedPostNos: Iterable<number>;
  flashingPostNo: number | null;
  selectedPostNo: number | null;
  firstUnreadNo: number | null;
  hasDivider: boolean;
}

/** The thread map's dots: highlights, then the first unread post, then the divider; at most 28. */
export function minimapMarkers(input: MarkerInput): MinimapMarker[] {
  const n = input.displayed.length;
  if (n <= 1) return [];
  const place = new Map<number, number>();
  input.displayed.forEach((p, i) => place.set(p.no, i));
  const topPct = (no: number) => (place.get(no)! / Math.max(1, n - 1)) * 100;
  const markers: MinimapMarker[] = [];
  const taken = new Set<number>();
  const highlight = (no: number | null) => {
    if (no === null || taken.has(no) || !place.has(no)) return;
    taken.add(no);
    markers.push({ id: `hl-${no}`, topPct: topPct(no), color: 'var(--accent)', title: `Highlighted No.${no}` });
  };
  for (const no of input.highlightedPostNos) highlight(no);
  highlight(input.flashingPostNo);
  highlight(input.selectedPostNo);
  const unread = input.firstUnreadNo;
  if (unread !== null && place.has(unread)) {
    markers.push({ id: `unread-${unread}`, topPct: topPct(unread), color: '#FF9F0A', title: `First unread No.${unread}` });
    if (input.hasDivider) markers.push({ id: 'new-divider', topPct: topPct(unread), color: '#30D158', title: 'New posts divider' });
  }
  return markers.slice(0, MINIMAP_MAX_MARKERS);
}

export function showsMinimap(enabled: boolean, listedCount: number, windowWidth: number): boolean {
  return enabled && listedCount >= MINIMAP_MIN_POSTS && windowWidth >= MINIMAP_MIN_WIDTH;
}

export function showsScrollButtons(enabled: boolean, threadPostCount: number): boolean {
  return enabled && threadPostCount >= SCROLL_BUTTONS_MIN_POSTS;
}

/** The scroll position a click at `pointerY` on the map's track stands for. */
export function minimapScrollTop(pointerY: number, trackTop: number, trackHeight: number, scrollHeight: number, clientHeight: number): number {
  const fraction = trackHeight > 0 ? Math.min(1, Math.max(0, (pointerY - trackTop) / trackHeight)) : 0;
  return fraction * Math.max(0, scrollHeight - clientHeight);
}

/** The fraction of the list scrolled, 0..1. */
export function scrollProgressOf(scrollTop: number, scrollHeight: number, clientHeight: number): number {
  return Math.min(1, Math.max(0, scrollTop / Math.max(1, scrollHeight - clientHeight)));
}
