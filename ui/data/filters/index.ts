// The filter engine and its store, the NSFW rule, the needle set, the
// pattern guard and the saved-search matching. The pattern engine itself is
// loaded on first use, through loadPatternEngine(); it is never re-exported.

export { evaluateFilters, FILTER_TYPES, filterRuleRefusal, filterVerdict, ruleMatches, validateFilterPattern, type FilterAction, type FilterRule, type FilterType } from './filterEngine';
export { MAX_MATCHES, MAX_PATTERN_BOARDS, MAX_PATTERNS, MAX_PERSISTED_MATCHES, notifyWatcherMatches, SNIPPET_LENGTH, useFilterWatcherStore, watcherText, type FilterWatcherState, type WatcherMatch, type WatcherPattern } from './filterWatcherStore';
export { newFilterId, useFiltersStore, type AddFilterResult, type FilterProfile, type FilterRulePatch, type FiltersState, type NewFilterRule, type PersistedFilters } from './filtersStore';
export { boardsByNormalizedId, isNsfwBoard, normalizeBoardId, visibleCategories } from './nsfwRule';

/** Loads the pattern engine (once) and installs it; the filters compile their
 * regular expressions with it from then on. */
export { loadLinearRegex as loadPatternEngine, patternRefusal } from './linearRegexLoader';
export { usePatternEngine } from './usePatternEngine';
export { needsPatternEngine, useRulesReady } from './useRulesReady';
