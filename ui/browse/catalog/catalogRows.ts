// What the catalog view lists and how: the shown threads after the filter
// rules, the mode drawn, and which of its states the body shows.
import { filterVerdict, type FilterRule } from '../../data/filters';
import type { CatalogThread } from '../../data/api';
import type { BoardViewMode } from '../../core/settings/normalizers';

export const catalogSortOptions = [
  { value: 'bumpOrder', label: 'Bump Order' },
  { value: 'replyCount', label: 'Reply Count' },
  { value: 'imageCount', label: 'Image Count' },
  { value: 'newest', label: 'Newest' },
  { value: 'oldest', label: 'Oldest' },
] as const;

export const catalogViewModes: readonly { value: BoardViewMode; label: string }[] = [
  { value: 'catalog', label: 'Grid' },
  { value: 'gallery', label: 'Gallery' },
  { value: 'large', label: 'Large' },
  { value: 'list', label: 'List' },
  { value: 'compact', label: 'Compact' },
];

/** The modes that draw pictures: unavailable in text-only mode. */
export const pictureModes: ReadonlySet<string> = new Set(['catalog', 'gallery', 'large']);

/** Text-only mode draws no pictures: a picture mode becomes the list. */
export function effectiveViewMode(viewMode: string, textOnlyMode: boolean): BoardViewMode {
  const known = catalogViewModes.some((m) => m.value === viewMode) ? (viewMode as BoardViewMode) : 'catalog';
  return textOnlyMode && pictureModes.has(known) ? 'list' : known;
}

export interface ShownThreads {
  threads: CatalogThread[];
  highlighted: ReadonlySet<number>;
}

/** Threads whose OP a hide rule matches are dropped; highlight matches are marked. */
export function applyFilterRules(threads: readonly CatalogThread[], rules: readonly FilterRule[]): ShownThreads {
  if (rules.length === 0) return { threads: [...threads], highlighted: new Set() };
  const shown: CatalogThread[] = [];
  const highlighted = new Set<number>();
  for (const thread of threads) {
    const verdict = filterVerdict(thread.op, rules);
    if (verdict.hide) continue;
    if (verdict.highlight) highlighted.add(thread.op.no);
    shown.push(thread);
  }
  return { threads: shown, highlighted };
}

export type CatalogBodyState = 'skeleton' | 'error' | 'empty' | 'threads';

export function catalogBodyState(s: {
  hasHydrated: boolean;
  isLoading: boolean;
  isRefreshing: boolean;
  error: string | null;
  shownCount: number;
  boardChangePending: boolean;
}): CatalogBodyState {
  if (!s.hasHydrated || (s.isLoading && s.shownCount === 0 && !s.boardChangePending)) return 'skeleton';
  if (s.error) return 'error';
  if (!s.isLoading && !s.isRefreshing && !s.boardChangePending && s.shownCount === 0) return 'empty';
  return 'threads';
}
