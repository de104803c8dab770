// Saved searches and their matches. Persisted under
// "driftwell-filter-watcher-v1" (patterns, the newest 50 matches, the time of
// the last scan). A scan fetches the catalog of every board an enabled search
// watches (once per board, all at once), tests each opening post's subject
// and text against the searches of its board and records each new hit; one
// desktop notification tells of a scan's hits.
//
// Patterns run in a worker with a time budget (see scanMatcher): a runaway
// pattern is stopped, counts as failing for that scan and is listed in
// `overranPatternIds` so the page can say so.
import { createPersistedStore } from '../../core/persist/persistedStore';
import { persistKeys } from '../../core/persist/persistKeys';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { apiConfig, fetchCatalogThreads } from '../api';
import { createHydrationGate } from '../../core/persist/hydrationGate';
import type { Post } from '../api';
import { decodeEntities, firstChars, htmlToText, makeId } from '../thread';
import { openScanMatcher } from './watcher/scanMatcher';
import { linearRegexCompiler, loadLinearRegex, patternRefusal } from './linearRegexLoader';

export const MAX_PATTERNS = 20;
export const MAX_PATTERN_BOARDS = 10;
export const MAX_MATCHES = 200;
export const MAX_PERSISTED_MATCHES = 50;
export const SNIPPET_LENGTH = 120;

export interface WatcherPattern {
  id: string;
  name?: string;
  pattern: string;
  boards: string[];
  enabled: boolean;
  createdAt: number;
  matchCount: number;
  lastMatchAt?: number;
}

export interface WatcherMatch {
  id: string;
  patternId: string;
  boardId: string;
  threadNo: number;
  subject: string;
  snippet: string;
  thumbnailUrl?: string;
  matchedAt: number;
  seen: boolean;
}

interface PersistedWatcher {
  patterns: WatcherPattern[];
  matches: WatcherMatch[];
  lastScanAt: number;
}

export interface FilterWatcherState extends PersistedWatcher {
  scanning: boolean;
  /** Searches stopped for running over their time budget in the last scan that tested them. */
  overranPatternIds: string[];
  /** Null when added (or the list is full), else why the pattern is refused. */
  addPattern(pattern: string, boards: string[], name?: string): string | null;
  renamePattern(id: string, name: string): void;
  removePattern(id: string): void;
  togglePattern(id: string): void;
  clearMatches(): void;
  markMatchSeen(id: string): void;
  markAllSeen(): void;
  unseenCount(): number;
  /** Scans the boards of every enabled saved search; never fails towards the caller. */
  scanAll(): Promise<void>;
}

/** "<patternId>:<boardId>:<threadNo>" of every match recorded this run. */
const reportedMatchKeys = new Set<string>();

const matchKey = (patternId: string, boardId: string, threadNo: number) => `${patternId}:${boardId}:${threadNo}`;

/** The text a search is tested against: subject, one space, comment as plain text. */
export function watcherText(post: Post): string {
  return `${decodeEntities(post.sub)} ${htmlToText(post.com)}`;
}

function matchOf(patternId: string, boardId: string, post: Post, now: number): WatcherMatch {
  const match: WatcherMatch = {
    id: makeId(now),
    patternId,
    boardId,
    threadNo: post.no,
    subject: decodeEntities(post.sub),
    snippet: firstChars(htmlToText(post.com), SNIPPET_LENGTH),
    matchedAt: now,
    seen: false,
  };
  if (post.tim) match.thumbnailUrl = apiConfig.thumbnailUrl(boardId, post.tim, post.archive_thumb_url);
  return match;
}

/** One desktop notification for a scan's new matches, when notifications are allowed. */
export function notifyWatcherMatches(matches: WatcherMatch[], patterns: WatcherPattern[]): void {
  if (matches.length === 0) return;
  if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return;
  const first = matches[0];
  const search = patterns.find((p) => p.id === first.patternId);
  const title = matches.length === 1 ? `Saved search hit: /${first.boardId}/` : `${matches.length} saved search hits`;
  const label = search ? (search.name ?? search.pattern) : '';
  try {
    new Notification(title, { body: `${label} matched No.${first.threadNo}` });
  } catch {
    // A notification that cannot be shown takes nothing from the scan.
  }
}

const gate = createHydrationGate();

const cleanName = (name: string | undefined) => {
  const trimmed = (name ?? '').trim();
  return trimmed === '' ? undefined : trimmed;
};

function withName(p: WatcherPattern, name: string | undefined): WatcherPattern {
  const { name: _old, ...rest } = p;
  return name === undefined ? rest : { ...rest, name };
}

export const useFilterWatcherStore = createPersistedStore<FilterWatcherState, PersistedWatcher>({
  key: persistKeys.filterWatcher,
  partialize: (s) => ({
    patterns: s.patterns,
    matches: s.matches.slice(0, MAX_PERSISTED_MATCHES),
    lastScanAt: s.lastScanAt,
  }),
  merge: (stored, current, early) => {
    const next = { ...current, ...stored, ...early };
    return {
      ...next,
      patterns: Array.isArray(next.patterns) ? next.patterns : [],
      matches: Array.isArray(next.matches) ? next.matches : [],
      lastScanAt: typeof next.lastScanAt === 'number' ? next.lastScanAt : 0,
      scanning: false,
    };
  },
  create: (set, get) => ({
    patterns: [],
    matches: [],
    lastScanAt: 0,
    scanning: false,
    overranPatternIds: [],

    addPattern: (pattern, boards, name) => {
      // The same guard as a filter rule's, with the saved search's flag.
      const refused = patternRefusal(pattern, 'i');
      if (refused) return refused;
      gate.run(() =>
        set((s) => {
          if (s.patterns.length >= MAX_PATTERNS) return s;
          const created: WatcherPattern = withName(
            {
              id: makeId(),
              pattern,
              boards: boards.slice(0, MAX_PATTERN_BOARDS),
              enabled: true,
              createdAt: Date.now(),
              matchCount: 0,
            },
            cleanName(name),
          );
          return { patterns: [...s.patterns, created] };
        }),
      );
      return null;
    },

    renamePattern: (id, name) =>
      gate.run(() =>
        set((s) => ({ patterns: s.patterns.map((p) => (p.id === id ? withName(p, cleanName(name)) : p)) })),
      ),

    removePattern: (id) => gate.run(() => set((s) => ({ patterns: s.patterns.filter((p) => p.id !== id) }))),

    togglePattern: (id) =>
      gate.run(() => set((s) => ({ patterns: s.patterns.map((p) => (p.id === id ? { ...p, enabled: !p.enabled } : p)) }))),

    clearMatches: () => gate.run(() => set({ matches: [] })),

    markMatchSeen: (id) =>
      gate.run(() =>
        set((s) => ({ matches: s.matches.map((m) => (m.id === id && !m.seen ? { ...m, seen: true } : m)) })),
      ),

    markAllSeen: () => gate.run(() => set((s) => ({ matches: s.matches.map((m) => (m.seen ? m : { ...m, seen: true })) }))),

    unseenCount: () => get().matches.filter((m) => !m.seen).length,

    scanAll: async () => {
      const start = get();
      if (start.scanning) return;
      const patterns = start.patterns;
      if (!patterns.some((p) => p.enabled)) return;
      set({ scanning: true });
      let matcher: ReturnType<typeof openScanMatcher> | null = null;
      try {
        await loadLinearRegex();
        // A search that cannot run (stored before the guard, or restored) is kept and skipped.
        const enabled = patterns.filter((p) => p.enabled && patternRefusal(p.pattern, 'i') === null);
        const compile = linearRegexCompiler();
        matcher = openScanMatcher(
          enabled.map((p) => p.pattern),
          undefined,
          (source) => {
            const compiled = compile?.(source, false);
            return compiled && typeof compiled !== 'string' ? compiled : null;
          },
        );
        const { showNsfw, selectedSource } = useSettingsStore.getState();
        const boards: string[] = [];
        for (const p of enabled) for (const b of p.boards) if (!boards.includes(b)) boards.push(b);
        const answers = await Promise.allSettled(boards.map((b) => fetchCatalogThreads(b, showNsfw, selectedSource, 'background')));

        const batch: WatcherMatch[] = [];
        const overran = new Set<string>();
        const tested = new Set<string>();
        for (let bi = 0; bi < boards.length; bi++) {
          const answer = answers[bi];
          if (answer.status !== 'fulfilled') continue;
          const boardId = boards[bi];
          const posts = answer.value;
          const texts = posts.map(watcherText);
          // Which posts each search of this board matches (posts already reported are not tested).
          const tests: { pattern: number; indices: number[] }[] = [];
          for (let pi = 0; pi < enabled.length; pi++) {
            const search = enabled[pi];
            if (!search.boards.includes(boardId) || overran.has(search.id)) continue;
            const indices = posts.flatMap((post, i) => (reportedMatchKeys.has(matchKey(search.id, boardId, post.no)) ? [] : [i]));
            if (indices.length === 0) continue;
            tested.add(search.id);
            tests.push({ pattern: pi, indices });
          }
          const hits = new Map<number, boolean[]>();
          const results = await matcher.testAll(texts, tests);
          tests.forEach(({ pattern: pi, indices }, k) => {
            const result = results[k];
            if (result === 'overran') {
              overran.add(enabled[pi].id);
              return;
            }
            const row = posts.map(() => false);
            indices.forEach((i, j) => (row[i] = result[j]));
            hits.set(pi, row);
          });
          const now = Date.now();
          posts.forEach((post, i) => {
            enabled.forEach((search, pi) => {
              if (!hits.get(pi)?.[i]) return;
              const key = matchKey(search.id, boardId, post.no);
              if (reportedMatchKeys.has(key)) return;
              reportedMatchKeys.add(key);
              batch.push(matchOf(search.id, boardId, post, now));
            });
          });
        }

        const now = Date.now();
        const overranIds = (s: FilterWatcherState) => [
          ...s.overranPatternIds.filter((id) => !tested.has(id)),
          ...overran,
        ];
        if (batch.length === 0) {
          set((s) => ({ lastScanAt: now, scanning: false, overranPatternIds: overranIds(s) }));
          return;
        }
        notifyWatcherMatches(batch, patterns);
        const counts = new Map<string, number>();
        for (const m of batch) counts.set(m.patternId, (counts.get(m.patternId) ?? 0) + 1);
        set((s) => ({
          matches: [...batch, ...s.matches].slice(0, MAX_MATCHES),
          lastScanAt: now,
          scanning: false,
          overranPatternIds: overranIds(s),
          patterns: s.patterns.map((p) => {
            const n = counts.get(p.id) ?? 0;
            return n > 0 ? { ...p, matchCount: p.matchCount + n, lastMatchAt: now } : p;
          }),
        }));
      } catch {
        set({ scanning: false });
      } finally {
        matcher?.close();
      }
    },
  }),
});

gate.attach(useFilterWatcherStore.hydration);
