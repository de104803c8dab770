// The filter rules (oldest first) and the filter profiles, named copies of
// the rule list (newest first). Persisted under "driftwell-filters-v1".
// A regular expression that does not compile is refused where the rule is
// made or edited, with the message the Settings page and the menus show.
import { createPersistedStore } from '../../core/persist/persistedStore';
import { persistKeys } from '../../core/persist/persistKeys';
import { validateFilterPattern, type FilterRule } from './filterEngine';
import { createHydrationGate } from '../../core/persist/hydrationGate';
import { onLinearRegexInstalled } from './linearRegexLoader';
import { randomUuid } from '../../core/net/randomUuid';
import { randomBase36 } from '../thread';

export interface FilterProfile {
  id: string;
  name: string;
  filters: FilterRule[];
  createdAt: number;
  updatedAt: number;
}

export interface PersistedFilters {
  filters: FilterRule[];
  profiles: FilterProfile[];
  activeProfileId: string | null;
}

export type NewFilterRule = Omit<FilterRule, 'id'>;
export type FilterRulePatch = Partial<NewFilterRule>;

/** What addFilter did: the new rule's id, or why no rule was added. */
export type AddFilterResult = { id: string; error: null } | { id: null; error: string };

export interface FiltersState extends PersistedFilters {
  addFilter(rule: NewFilterRule): AddFilterResult;
  /** Null when applied (or the id is unknown), else why the change was refused. */
  updateFilter(id: string, patch: FilterRulePatch): string | null;
  removeFilter(id: string): void;
  toggleEnabled(id: string): void;
  clearAll(): void;
  /** Returns the new profile's id. */
  createProfileFromCurrent(name: string): string;
  loadProfile(id: string): void;
  overwriteProfileFromCurrent(id: string): void;
  deleteProfile(id: string): void;
  replaceFromSync(data: { filters?: unknown; profiles?: unknown; activeProfileId?: unknown }): void;
}

/** A random UUID, else "f_", the time in base 36, "_" and 8 random base-36 characters. */
export function newFilterId(): string {
  return randomUuid() ?? `f_${Date.now().toString(36)}_${randomBase36(8)}`;
}

const copyRules = (rules: FilterRule[]): FilterRule[] => rules.map((r) => ({ ...r }));
const trimmed = (pattern: unknown): string => (typeof pattern === 'string' ? pattern.trim() : '');

const gate = createHydrationGate();

export const useFiltersStore = createPersistedStore<FiltersState, PersistedFilters>({
  key: persistKeys.filters,
  partialize: (s) => ({ filters: s.filters, profiles: s.profiles, activeProfileId: s.activeProfileId }),
  create: (set, get) => ({
    filters: [],
    profiles: [],
    activeProfileId: null,

    addFilter: (rule) => {
      const error = validateFilterPattern(rule.type, rule.pattern, rule.caseSensitive);
      if (error) return { id: null, error };
      const id = newFilterId();
      const added: FilterRule = { ...rule, id, pattern: trimmed(rule.pattern) };
      gate.run(() => set((s) => ({ filters: [...s.filters, added] })));
      return { id, error: null };
    },

    updateFilter: (id, patch) => {
      const apply = (r: FilterRule): FilterRule => {
        const next: FilterRule = { ...r, ...patch, id };
        if (patch.pattern !== undefined) next.pattern = trimmed(patch.pattern);
        return next;
      };
      const current = get().filters.find((r) => r.id === id);
      const validate = (r: FilterRule) => validateFilterPattern(r.type, r.pattern, r.caseSensitive);
      // A change that leaves a rule unable to run is refused; a rule that
      // came so (stored, synced) keeps its other fields editable.
      const refused = (r: FilterRule) => {
        const error = validate(apply(r));
        return error !== null && (patch.pattern !== undefined || validate(r) === null) ? error : null;
      };
      if (current) {
        const error = refused(current);
        if (error) return error;
      }
      // Before the stored rules have loaded the rule is not known yet: the
      // change waits, and is dropped then if it would break the rule.
      gate.run(() =>
        set((s) => {
          const rule = s.filters.find((r) => r.id === id);
          if (!rule || refused(rule)) return s;
          return { filters: s.filters.map((r) => (r === rule ? apply(r) : r)) };
        }),
      );
      return null;
    },

    removeFilter: (id) => gate.run(() => set((s) => ({ filters: s.filters.filter((r) => r.id !== id) }))),

    toggleEnabled: (id) =>
      gate.run(() => set((s) => ({ filters: s.filters.map((r) => (r.id === id ? { ...r, enabled: !r.enabled } : r)) }))),

    clearAll: () => gate.run(() => set({ filters: [] })),

    createProfileFromCurrent: (name) => {
      const id = newFilterId();
      gate.run(() =>
        set((s) => {
          const now = Date.now();
          const profile: FilterProfile = {
            id,
            name: name.trim() || `Profile ${s.profiles.length + 1}`,
            filters: copyRules(s.filters),
            createdAt: now,
            updatedAt: now,
          };
          return { profiles: [profile, ...s.profiles], activeProfileId: id };
        }),
      );
      return id;
    },

    loadProfile: (id) =>
      gate.run(() =>
        set((s) => {
          const profile = s.profiles.find((p) => p.id === id);
          return profile ? { filters: copyRules(profile.filters), activeProfileId: id } : s;
        }),
      ),

    overwriteProfileFromCurrent: (id) =>
      gate.run(() =>
        set((s) => {
          if (!s.profiles.some((p) => p.id === id)) return s;
          const now = Date.now();
          return {
            profiles: s.profiles.map((p) => (p.id === id ? { ...p, filters: copyRules(s.filters), updatedAt: now } : p)),
            activeProfileId: id,
          };
        }),
      ),

    deleteProfile: (id) =>
      gate.run(() =>
        set((s) => ({
          profiles: s.profiles.filter((p) => p.id !== id),
          activeProfileId: s.activeProfileId === id ? null : s.activeProfileId,
        })),
      ),

    replaceFromSync: (data) =>
      gate.run(() =>
        set((s) => ({
          filters: Array.isArray(data.filters) ? (data.filters as FilterRule[]) : s.filters,
          profiles: Array.isArray(data.profiles) ? (data.profiles as FilterProfile[]) : s.profiles,
          activeProfileId:
            typeof data.activeProfileId === 'string' || data.activeProfileId === null
              ? (data.activeProfileId as string | null)
              : s.activeProfileId,
        })),
      ),
  }),
});

gate.attach(useFiltersStore.hydration);

// Regex rules match nothing until the linear-time engine has loaded; once it
// has, the list is handed out anew so that every view judges its posts again.
onLinearRegexInstalled(() =>
  gate.run(() => useFiltersStore.setState((s) => (s.filters.some((r) => r.type === 'regex') ? { filters: [...s.filters] } : s))),
);
