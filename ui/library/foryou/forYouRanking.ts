// The "For You" feed's engine: which boards to look at (the ones the user
// cares about, plus a few others that change every six hours), the first 28
// threads of each board's catalog, a score per thread for liveliness, size
// and newness plus the board's affinity, and a ranking with at most 3
// threads per board in its first pass. The only outside call is the catalog
// fetch; catalogs are kept for two minutes, shared by every build. A catalog
// that fails is left out, but a build whose every catalog fails fails.
import { proxyMode, fetchCatalogThreads } from '../../data/api';
import { filterVerdict, type FilterRule, isNsfwBoard, normalizeBoardId } from '../../data/filters';
import type { HiddenPost, HistoryEntry, WatchlistEntry } from '../../data/library';
import type { Board, CatalogThread, Post } from '../../data/api';
import { createRunLongCache } from '../../data/cache';

export const MAX_BOARDS = 18;
export const FETCH_BATCH = 5;
export const THREADS_PER_CATALOG = 28;
export const MAX_ITEMS = 36;
export const PER_BOARD_FIRST_PASS = 3;
export const CATALOG_LIFETIME_MS = 120_000;
export const EXPLORATION_WINDOW_MS = 21_600_000;
export const BOARD_INTERLEAVE = 4;

const BASE_AFFINITY = 0.12;
const HISTORY_HOURS = 36;
const WATCHED_AFFINITY = 1.2;
const FAVOURITE_AFFINITY = 2.4;
const AFFINITY_TIE = 0.0001;
const HIGH_AFFINITY = 0.45;
const SCORE_TIE = 0.001;
const HASH_SEED = 2654435761;
const HASH_PRIME = 16777619;
const HOUR_MS = 3_600_000;

export interface ForYouItem {
  thread: CatalogThread;
  boardId: string;
  score: number;
  /** Set on shown items: a highlight rule matches the opening post. */
  highlight?: boolean;
}

export interface ForYouFeed {
  items: ForYouItem[];
  scannedBoards: number;
  candidates: number;
}

export type BoardAffinity = Map<string, number>;

const clamp01 = (x: number) => Math.min(1, Math.max(0, x));

// ---------------------------------------------------------------- boards

export function computeBoardAffinity(input: {
  boardIds: readonly string[];
  favoriteBoards: ReadonlySet<string>;
  watchlistBoards: ReadonlySet<string>;
  historyEntries: readonly Pick<HistoryEntry, 'boardId' | 'timestamp'>[];
  now: number;
}): BoardAffinity {
  const raw = new Map<string, number>();
  for (const id of input.boardIds) raw.set(id, BASE_AFFINITY);
  for (const entry of input.historyEntries) {
    const value = raw.get(entry.boardId);
    if (value === undefined) continue;
    const hours = Math.max(0, input.now - entry.timestamp) / HOUR_MS;
    // A visit without a usable time adds nothing rather than spoiling the board.
    const weight = Math.exp(-hours / HISTORY_HOURS);
    if (Number.isFinite(weight)) raw.set(entry.boardId, value + weight);
  }
  for (const id of input.watchlistBoards) if (raw.has(id)) raw.set(id, raw.get(id)! + WATCHED_AFFINITY);
  for (const id of input.favoriteBoards) if (raw.has(id)) raw.set(id, raw.get(id)! + FAVOURITE_AFFINITY);
  let top = BASE_AFFINITY;
  for (const value of raw.values()) top = Math.max(top, value);
  const out: BoardAffinity = new Map();
  for (const [id, value] of raw) out.set(id, Math.min(1, value / top));
  return out;
}

/** FNV-1a over the id's UTF-16 units, started from the time window instead of the offset basis. */
export function explorationHash(boardId: string, windowNumber: number): number {
  let h = (windowNumber ^ HASH_SEED) >>> 0;
  for (let i = 0; i < boardId.length; i++) {
    h = (h ^ boardId.charCodeAt(i)) >>> 0;
    h = Math.imul(h, HASH_PRIME) >>> 0;
  }
  return h;
}

/** `ratio` primary entries, then one secondary entry, until `limit`; repeats are skipped. */
export function interleaveBoards<T>(primary: readonly T[], secondary: readonly T[], ratio: number, limit: number): T[] {
  if (secondary.length === 0) return primary.slice(0, limit);
  const out: T[] = [];
  const seen = new Set<T>();
  const offer = (entry: T) => {
    if (seen.has(entry)) return;
    seen.add(entry);
    out.push(entry);
  };
  let p = 0;
  let s = 0;
  while (out.length < limit && (p < primary.length || s < secondary.length)) {
    for (let k = 0; k < ratio && p < primary.length && out.length < limit; k++) offer(primary[p++]);
    if (out.length < limit && s < secondary.length) offer(secondary[s++]);
  }
  return out;
}

const collator = new Intl.Collator();

export function chooseForYouBoards(input: {
  boardIds: readonly string[];
  affinity: BoardAffinity;
  favoriteBoards: ReadonlySet<string>;
  watchlistBoards: ReadonlySet<string>;
  maxBoards?: number;
  now: number;
}): string[] {
  const maxBoards = input.maxBoards ?? MAX_BOARDS;
  if (input.boardIds.length <= maxBoards) return [...input.boardIds];
  const affinity = (id: string) => input.affinity.get(id) ?? 0;
  const order = [...input.boardIds].sort((a, b) => {
    const d = affinity(b) - affinity(a);
    return Math.abs(d) <= AFFINITY_TIE ? collator.compare(a, b) : d;
  });
  const chosen: string[] = [];
  const taken = new Set<string>();
  const choose = (id: string) => {
    if (taken.has(id) || chosen.length >= maxBoards) return;
    taken.add(id);
    chosen.push(id);
  };
  for (const id of order) if (input.favoriteBoards.has(id)) choose(id);
  for (const id of order) if (input.watchlistBoards.has(id)) choose(id);
  const highEnd = Math.min(maxBoards, 10);
  for (const id of order) {
    if (affinity(id) >= HIGH_AFFINITY) choose(id);
    if (chosen.length >= highEnd) break;
  }
  const fillEnd = Math.min(maxBoards, Math.max(8, Math.floor(0.75 * maxBoards)));
  for (const id of order) {
    choose(id);
    if (chosen.length >= fillEnd) break;
  }
  if (chosen.length >= maxBoards) return chosen;
  const windowNumber = Math.floor(input.now / EXPLORATION_WINDOW_MS);
  const exploration = order
    .filter((id) => !taken.has(id))
    .map((id) => ({ id, hash: explorationHash(id, windowNumber) }))
    .sort((a, b) => a.hash - b.hash)
    .slice(0, maxBoards - chosen.length)
    .map((e) => e.id);
  return interleaveBoards(chosen, exploration, BOARD_INTERLEAVE, maxBoards);
}

// ---------------------------------------------------------------- catalogs

const catalogs = createRunLongCache<CatalogThread[]>(CATALOG_LIFETIME_MS, () => Date.now());

export function forYouCatalogKey(boardId: string, showNsfw: boolean, source: string): string {
  return `${source}:${proxyMode(showNsfw)}:${normalizeBoardId(boardId)}`;
}

/** The first 28 threads of a board's catalog, cached for two minutes; fails when the fetch fails. */
export function fetchForYouCatalog(boardId: string, showNsfw: boolean, source: string, force = false): Promise<CatalogThread[]> {
  const id = normalizeBoardId(boardId);
  return catalogs.load(forYouCatalogKey(id, showNsfw, source), force, async () => {
    const posts = await fetchCatalogThreads(id, showNsfw, source, 'background');
    return posts.slice(0, THREADS_PER_CATALOG).map((op) => ({ op, recentReplies: [], boardId: id }));
  });
}

/** Test and benchmark hook: forgets every cached catalog. */
export function clearForYouCatalogCache(): void {
  catalogs.clear();
}

// ---------------------------------------------------------------- scores

export function logScale(x: number, n: number): number {
  if (!(x > 0) || !(n > 1)) return 0;
  return clamp01(Math.log1p(x) / Math.log(n));
}

const present = (v: unknown): v is number => v !== undefined && v !== null;
const usable = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v !== 0;
const count = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

function creationTime(p: Post): unknown {
  return present(p.time) ? p.time : present(p.last_modified) ? p.last_modified : 0;
}

function activityTime(p: Post): unknown {
  return present(p.last_modified) ? p.last_modified : present(p.time) ? p.time : 0;
}

/** For threads without usable times. */
export function fallbackThreadScore(p: Post, now: number): number {
  const replies = count(p.replies);
  const images = count(p.images);
  if (!usable(p.time)) return replies + images;
  const age = Math.max(0.5, (now - p.time * 1000) / HOUR_MS);
  return (10 * replies) / age + 3 * Math.log2(Math.max(1, replies)) + Math.log2(Math.max(1, images));
}

function contentSignal(p: Post): number {
  let signal = 0;
  if (typeof p.sub === 'string' && p.sub.trim() !== '') signal += 0.08;
  if (present(p.tim)) signal += 0.06;
  const text = p.cleanText ?? p.com ?? '';
  if (typeof text === 'string' && text.length > 120) signal += 0.05;
  return signal;
}

export function scoreForYouThread(input: {
  thread: CatalogThread;
  boardAffinity: number;
  isFavoriteBoard: boolean;
  isWatchlistBoard: boolean;
  now: number;
}): number {
  const p = input.thread.op;
  const affinity = clamp01(Number.isFinite(input.boardAffinity) ? input.boardAffinity : 0);
  const created = creationTime(p);
  const active = activityTime(p);
  if (!usable(created) || !usable(active)) {
    return (
      fallbackThreadScore(p, input.now) + 12 * affinity + (input.isFavoriteBoard ? 7 : 0) + (input.isWatchlistBoard ? 4 : 0)
    );
  }
  const age = Math.max(0, input.now - created * 1000) / HOUR_MS;
  const idle = Math.max(0, input.now - active * 1000) / HOUR_MS;
  const replies = count(p.replies);
  const images = count(p.images);
  let score =
    38 * Math.exp(-idle / 4.5) +
    26 * logScale(replies / Math.max(age, 1), 60) +
    20 * (0.7 * logScale(replies, 800) + 0.3 * logScale(images, 200)) +
    10 * Math.exp(-age / 12) +
    10 * contentSignal(p);
  if (idle > 24) score *= 0.72;
  if (age > 72) score *= 0.82;
  if (p.closed === 1 || p.archived === 1) score *= 0.7;
  score += 18 * affinity;
  if (input.isFavoriteBoard) score += 9;
  if (input.isWatchlistBoard) score += 4;
  if (p.sticky === 1) score += 4;
  return score;
}

// ---------------------------------------------------------------- ranking

/** The first pass takes at most `perKey` items of one key; the fill then tops up with the rest in order. */
export function capPerBoard<T>(sorted: readonly T[], keyOf: (item: T) => string, perKey: number, total: number): T[] {
  const out: T[] = [];
  const taken = new Set<T>();
  const perKeyCount = new Map<string, number>();
  for (const item of sorted) {
    if (out.length >= total) break;
    const key = keyOf(item);
    const n = perKeyCount.get(key) ?? 0;
    if (n >= perKey) continue;
    perKeyCount.set(key, n + 1);
    taken.add(item);
    out.push(item);
  }
  for (const item of sorted) {
    if (out.length >= total) break;
    if (!taken.has(item)) out.push(item);
  }
  return out;
}

function lastActivity(p: Post): number {
  const t = present(p.last_modified) ? p.last_modified : present(p.time) ? p.time : 0;
  return typeof t === 'number' && Number.isFinite(t) ? t : 0;
}

/** Higher score first; scores within 0.001 of each other go by later activity. Stable. */
export function rankForYouItems(items: readonly ForYouItem[]): ForYouItem[] {
  const sorted = [...items].sort((a, b) => {
    const d = b.score - a.score;
    if (Math.abs(d) <= SCORE_TIE) return lastActivity(b.thread.op) - lastActivity(a.thread.op);
    return d;
  });
  return capPerBoard(sorted, (item) => item.boardId, PER_BOARD_FIRST_PASS, MAX_ITEMS);
}

const itemKey = (item: ForYouItem) => `${item.boardId}/${item.thread.op.no}`;

/** One item per thread: a later copy replaces the kept one only when it scores strictly higher. */
export function dedupeForYouItems(items: readonly ForYouItem[]): ForYouItem[] {
  const kept = new Map<string, ForYouItem>();
  for (const item of items) {
    const key = itemKey(item);
    const before = kept.get(key);
    if (!before || item.score > before.score) kept.set(key, item);
  }
  return [...kept.values()];
}

export interface ForYouBuildOptions {
  /** The clock; read when each step runs. */
  now?: () => number;
  /**
   * Told, each time a catalog arrives while others are still on their way,
   * the list ranked from the catalogs in so far (`scannedBoards` counts the
   * boards answered or failed so far). The build's own result is the whole.
   */
  onProgress?: (partial: ForYouFeed) => void;
}

/** The candidate boards of a build: the board list's ids, NSFW ones dropped unless shown, normalised. */
export function forYouCandidateBoards(boards: readonly Board[], showNsfw: boolean): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  for (const board of boards) {
    if (!board || typeof board.board !== 'string') throw new Error('A board entry has no id');
    if (!showNsfw && isNsfwBoard(board.board, board)) continue;
    const id = normalizeBoardId(board.board);
    // A list naming one board twice fetches and ranks it once.
    if (id === '' || seen.has(id)) continue;
    seen.add(id);
    out.push(id);
  }
  return out;
}

export async function buildForYouFeed(
  boards: readonly Board[],
  favoriteBoardIds: readonly string[],
  watchlist: readonly Pick<WatchlistEntry, 'boardId'>[],
  history: readonly Pick<HistoryEntry, 'boardId' | 'timestamp'>[],
  showNsfw: boolean,
  source: string,
  force = false,
  options: ForYouBuildOptions = {},
): Promise<ForYouFeed> {
  const clock = options.now ?? Date.now;
  const boardIds = forYouCandidateBoards(boards, showNsfw);
  if (boardIds.length === 0) return { items: [], scannedBoards: 0, candidates: 0 };
  const candidates = new Set(boardIds);
  const favoriteBoards = new Set(favoriteBoardIds.map((id) => normalizeBoardId(String(id))).filter((id) => candidates.has(id)));
  const watchlistBoards = new Set(
    watchlist.map((entry) => normalizeBoardId(String(entry.boardId))).filter((id) => candidates.has(id)),
  );
  const affinity = computeBoardAffinity({ boardIds, favoriteBoards, watchlistBoards, historyEntries: history, now: clock() });
  const chosen = chooseForYouBoards({ boardIds, affinity, favoriteBoards, watchlistBoards, now: clock() });

  // Each board's scored threads in its place in the choice, so that a list
  // ranked from the boards answered so far, and the final one, take them in
  // board order whatever order the answers came in.
  const perBoard: (ForYouItem[] | undefined)[] = new Array(chosen.length);
  let answered = 0;
  let settled = 0;
  let firstFailure: unknown = null;
  const ranked = (): ForYouFeed => {
    const unique = dedupeForYouItems(perBoard.flatMap((items) => items ?? []));
    return { items: rankForYouItems(unique), scannedBoards: chosen.length, candidates: unique.length };
  };
  const score = (index: number, threads: readonly CatalogThread[]) => {
    const boardId = chosen[index];
    const now = clock();
    perBoard[index] = threads.map((thread) => {
      if (!thread || !thread.op) throw new Error(`A catalog entry of /${boardId}/ has no opening post`);
      const value = scoreForYouThread({
        thread,
        boardAffinity: affinity.get(boardId) ?? 0,
        isFavoriteBoard: favoriteBoards.has(boardId),
        isWatchlistBoard: watchlistBoards.has(boardId),
        now,
      });
      return { thread, boardId, score: value };
    });
  };
  for (let start = 0; start < chosen.length; start += FETCH_BATCH) {
    const batch = chosen.slice(start, start + FETCH_BATCH);
    let broken: unknown = null;
    await Promise.allSettled(
      batch.map((id, k) =>
        fetchForYouCatalog(id, showNsfw, source, force).then(
          (threads) => {
            settled++;
            if (broken) return;
            try {
              score(start + k, threads);
            } catch (e) {
              broken = e;
              return;
            }
            answered++;
            // The threads of the boards answered so far, ranked by the same rules, while the rest come.
            if (settled < chosen.length) options.onProgress?.({ ...ranked(), scannedBoards: settled });
          },
          (reason) => {
            settled++;
            firstFailure ??= reason;
          },
        ),
      ),
    );
    if (broken) throw broken;
  }
  // A catalog that fails is left out; when every one fails, the feed could not be loaded.
  if (chosen.length > 0 && answered === 0) {
    throw firstFailure instanceof Error ? firstFailure : new Error(String(firstFailure ?? 'Failed to load For You feed'));
  }
  return ranked();
}

// ---------------------------------------------------------------- shown list

export function filterForYouItems(
  items: readonly ForYouItem[],
  hiddenPosts: readonly Pick<HiddenPost, 'boardId' | 'postNo'>[],
  filters: readonly FilterRule[],
  searchText: string,
): ForYouItem[] {
  const hidden = new Set(hiddenPosts.map((h) => `${normalizeBoardId(String(h.boardId))}/${h.postNo}`));
  const query = searchText.trim().toLowerCase();
  const out: ForYouItem[] = [];
  for (const item of items) {
    const op = item.thread.op;
    if (hidden.has(itemKey(item))) continue;
    const verdict = filterVerdict(op, filters);
    if (verdict.hide) continue;
    if (query) {
      const subject = typeof op.sub === 'string' ? op.sub.toLowerCase() : '';
      const comment = String(op.cleanText ?? op.com ?? '').toLowerCase();
      if (!subject.includes(query) && !comment.includes(query)) continue;
    }
    out.push({ ...item, highlight: verdict.highlight });
  }
  return out;
}
