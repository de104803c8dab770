import { useState } from 'react';
import type { FilterAction, FilterType } from '../../../data/filters';
import { useFiltersStore } from '../../../data/filters';
import { SelectMenu } from '../../../core/controls/SelectMenu';
import { buttonStyles } from '../rows';
import { errorClass, fieldClass } from './fieldStyles';
import { actionOptions, addTypeOptions, placeholderFor, usesCase } from './filterLabels';

export interface RuleDraft {
  type: FilterType;
  action: FilterAction;
  pattern: string;
  caseSensitive: boolean;
}

export const emptyDraft: RuleDraft = { type: 'keyword', action: 'hide', pattern: '', caseSensitive: false };

/** The add-rule form; its draft lives in the page (the tester reads it). */
export function AddRuleRow({ draft, onChange }: { draft: RuleDraft; onChange: (next: RuleDraft) => void }) {
  const [error, setError] = useState<string | null>(null);
  const pattern = draft.pattern.trim();
  const edit = (patch: Partial<RuleDraft>) => {
    setError(null);
    onChange({ ...draft, ...patch });
  };
  const add = () => {
    if (!pattern) return;
    const result = useFiltersStore.getState().addFilter({
      enabled: true,
      type: draft.type,
      action: draft.action,
      pattern,
      ...(usesCase(draft.type) ? { caseSensitive: draft.caseSensitive } : {}),
    });
    // A refused rule keeps its text, so it can be mended.
    if (result.error) setError(result.error);
    else onChange({ ...draft, pattern: '' });
  };
  return (
    <div className="rounded-xl bg-zinc-100 p-3 dark:bg-zinc-800/60" data-testid="add-rule">
      <div className="flex flex-wrap items-center gap-2">
        <SelectMenu value={draft.action} options={actionOptions} onChange={(v) => edit({ action: v as FilterAction })} ariaLabel="New rule action" />
        <SelectMenu value={draft.type} options={addTypeOptions} onChange={(v) => edit({ type: v as FilterType })} ariaLabel="New rule type" />
        {usesCase(draft.type) ? (
          <label className="flex items-center gap-1 text-xs">
            <input type="checkbox" checked={draft.caseSensitive} onChange={(e) => edit({ caseSensitive: e.target.checked })} />
            Case sensitive
          </label>
        ) : null}
        <input
          value={draft.pattern}
          onChange={(e) => edit({ pattern: e.target.value })}
          onKeyDown={(e) => {
            // Enter adds the rule, as the Add button does (not while an input method composes).
            if (e.key !== 'Enter' || e.nativeEvent.isComposing) return;
            e.preventDefault();
            add();
          }}
          placeholder={placeholderFor(draft.type)}
          aria-label="New rule pattern"
          aria-invalid={error ? true : undefined}
          className={`${fieldClass} min-w-[220px] flex-1`}
        />
        <button type="button" onClick={add} disabled={!pattern} className={buttonStyles.accent}>
          Add
        </button>
      </div>
      {error ? <p className={errorClass}>{error}</p> : null}
    </div>
  );
}
