import { useEffect, useState } from 'react';
import type { FilterAction, FilterRule, FilterType } from '../../../data/filters';
import { filterRuleRefusal, useFiltersStore } from '../../../data/filters';
import { SelectMenu } from '../../../core/controls/SelectMenu';
import { ToggleSwitch, buttonStyles } from '../rows';
import { errorClass, fieldClass } from './fieldStyles';
import { actionOptions, describeFilterRule, listTypeOptions, usesCase } from './filterLabels';

/**
 * One stored rule. The pattern field keeps the text as typed (blanks at its
 * ends included); the store receives every change and keeps it trimmed. A
 * change the store refuses leaves the field as typed with the reason below;
 * any change it takes shows the stored pattern again.
 */
export function RuleCard({ rule }: { rule: FilterRule }) {
  const [text, setText] = useState(rule.pattern);
  const [error, setError] = useState<string | null>(null);
  const store = useFiltersStore.getState;

  // A change made elsewhere (a profile loaded, a menu) shows here.
  useEffect(() => {
    setText((typed) => (typed.trim() === rule.pattern ? typed : rule.pattern));
    setError(null);
  }, [rule.pattern]);

  const update = (patch: Partial<FilterRule>) => {
    const refused = store().updateFilter(rule.id, patch);
    setError(refused);
    if (refused) return;
    // Taken: the field shows what is stored now (a refused text typed before gives way).
    const stored = store().filters.find((r) => r.id === rule.id)?.pattern;
    if (stored !== undefined) setText((typed) => (typed.trim() === stored ? typed : stored));
  };
  const summary = describeFilterRule(rule);
  // A stored rule that cannot run (it came so from a backup or a sync pack)
  // is kept, matches nothing, and says why.
  const shown = error ?? filterRuleRefusal(rule);

  return (
    <div className="rounded-xl border border-zinc-200 p-3 dark:border-zinc-800" data-filter-rule={rule.id}>
      <div className="flex flex-wrap items-center gap-2">
        <SelectMenu value={rule.action} options={actionOptions} onChange={(v) => update({ action: v as FilterAction })} ariaLabel={`Action of ${summary}`} />
        <SelectMenu value={rule.type} options={listTypeOptions} onChange={(v) => update({ type: v as FilterType })} ariaLabel={`Type of ${summary}`} />
        <span className="ml-auto flex items-center gap-2">
          <ToggleSwitch checked={rule.enabled} onChange={() => store().toggleEnabled(rule.id)} label={`Enable ${summary}`} />
          <button type="button" title="Delete filter" onClick={() => store().removeFilter(rule.id)} className={buttonStyles.red}>
            Delete
          </button>
        </span>
      </div>
      <div className="mt-2 flex items-center gap-2">
        <input
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            update({ pattern: e.target.value });
          }}
          aria-label={`Pattern of ${summary}`}
          aria-invalid={shown ? true : undefined}
          className={`${fieldClass} flex-1`}
        />
        {usesCase(rule.type) ? (
          <label className="flex items-center gap-1 text-xs">
            <input type="checkbox" checked={rule.caseSensitive === true} onChange={(e) => update({ caseSensitive: e.target.checked })} />
            Case sensitive
          </label>
        ) : null}
      </div>
      {shown ? <p className={errorClass}>{shown}</p> : null}
    </div>
  );
}
