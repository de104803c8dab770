import { useState } from 'react';
import { useFiltersStore, usePatternEngine } from '../../../data/filters';
import { AddRuleRow, emptyDraft, type RuleDraft } from '../filters/AddRuleRow';
import { FilterProfiles } from '../filters/FilterProfiles';
import { RuleCard } from '../filters/RuleCard';
import { RuleTester } from '../filters/RuleTester';
import { SettingsSection, buttonStyles } from '../rows';

export function FiltersSection() {
  const rules = useFiltersStore((s) => s.filters);
  const clearAll = useFiltersStore((s) => s.clearAll);
  const [draft, setDraft] = useState<RuleDraft>(emptyDraft);
  // Patterns typed here are checked by the linear-time engine, which comes
  // with the page's first look at its filters (a chunk of its own); the rule
  // cards show their reasons once it is there.
  usePatternEngine();
  const empty = rules.length === 0;
  return (
    <SettingsSection title="Filters">
      <div className="rounded-xl border border-zinc-200 p-4 dark:border-zinc-800">
        <div className="flex items-start justify-between gap-4">
          <div>
            <h3 className="text-sm font-medium">Content Filters</h3>
            <p className="text-xs text-zinc-500">
              Hide or highlight posts and threads by keyword, regex, poster ID, tripcode, country, or image hash.
            </p>
          </div>
          <button
            type="button"
            onClick={clearAll}
            disabled={empty}
            title={empty ? 'No filters to clear' : 'Clear all filters'}
            className={buttonStyles.red}
          >
            Clear All
          </button>
        </div>
        <div className="mt-3 flex flex-col gap-3">
          <FilterProfiles />
          <AddRuleRow draft={draft} onChange={setDraft} />
          <div className="flex flex-col gap-2">
            {empty ? <p className="text-xs text-zinc-400">No filters yet.</p> : rules.map((rule) => <RuleCard key={rule.id} rule={rule} />)}
          </div>
          <RuleTester rules={rules} draft={draft} />
        </div>
      </div>
    </SettingsSection>
  );
}
