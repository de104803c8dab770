import { useMemo, useState } from 'react';
import { ruleMatches, type FilterRule } from '../../../data/filters';
import type { Post } from '../../../data/api';
import { SelectMenu } from '../../../core/controls/SelectMenu';
import { buttonStyles } from '../rows';
import type { RuleDraft } from './AddRuleRow';
import { fieldClass } from './fieldStyles';
import { describeFilterRule, usesCase } from './filterLabels';

interface Sample {
  sub: string;
  name: string;
  id: string;
  trip: string;
  country: string;
  md5: string;
  filename: string;
  com: string;
}

const emptySample: Sample = { sub: '', name: 'Anonymous', id: '', trip: '', country: '', md5: '', filename: '', com: '' };

const fields: [key: keyof Sample, label: string][] = [
  ['sub', 'Subject'],
  ['name', 'Name'],
  ['id', 'Poster ID'],
  ['trip', 'Tripcode'],
  ['country', 'Country (e.g. US)'],
  ['md5', 'Image Hash (md5)'],
  ['filename', 'Filename'],
];

/** The draft as a rule, or none while its pattern is blank. Never stored. */
export function draftRule(draft: RuleDraft): FilterRule | null {
  const pattern = draft.pattern.trim();
  if (!pattern) return null;
  return {
    id: '__draft__',
    enabled: true,
    type: draft.type,
    action: draft.action,
    pattern,
    ...(usesCase(draft.type) ? { caseSensitive: draft.caseSensitive } : {}),
  };
}

/** An opening post from the sample fields, as typed; an empty field leaves its key out. */
export function samplePost(sample: Sample): Post {
  const post: Post = { no: 1, resto: 0 };
  for (const [key, value] of Object.entries(sample) as [keyof Sample, string][]) {
    if (value !== '') (post as unknown as Record<string, string>)[key] = value;
  }
  return post;
}

export function RuleTester({ rules, draft }: { rules: FilterRule[]; draft: RuleDraft }) {
  const [ruleId, setRuleId] = useState('draft');
  const [sample, setSample] = useState<Sample>(emptySample);
  const rule = useMemo(
    () => (ruleId === 'draft' ? draftRule(draft) : (rules.find((r) => r.id === ruleId) ?? null)),
    [ruleId, draft, rules],
  );
  const post = useMemo(() => samplePost(sample), [sample]);
  const result = useMemo(() => (rule ? ruleMatches(post, rule) : null), [post, rule]);
  const options = [{ value: 'draft', label: 'Draft Rule' }, ...rules.map((r) => ({ value: r.id, label: describeFilterRule(r) }))];
  const set = (key: keyof Sample) => (e: { target: { value: string } }) => setSample((s) => ({ ...s, [key]: e.target.value }));

  return (
    <div className="rounded-xl bg-zinc-100 p-3 dark:bg-zinc-800/60" data-testid="rule-tester">
      <div className="flex flex-wrap items-center gap-2">
        <span className="text-sm font-medium">Rule Tester</span>
        <SelectMenu value={ruleId} options={options} onChange={setRuleId} ariaLabel="Rule under test" className="min-w-[220px]" />
        <span className="ml-auto" data-testid="tester-result">
          {result === null ? (
            <span className="text-xs text-zinc-400">Add or select a rule to test.</span>
          ) : result ? (
            <span className="rounded-full bg-emerald-500/15 px-2 py-0.5 text-xs text-emerald-500">Matches Sample</span>
          ) : (
            <span className="rounded-full bg-zinc-500/15 px-2 py-0.5 text-xs text-zinc-500">No Match</span>
          )}
        </span>
      </div>
      <div className="mt-2 grid grid-cols-1 gap-2 md:grid-cols-2">
        {fields.map(([key, label]) => (
          <input key={key} value={sample[key]} onChange={set(key)} placeholder={label} aria-label={label} className={fieldClass} />
        ))}
        <button type="button" onClick={() => setSample(emptySample)} className={buttonStyles.grey}>
          Reset Sample
        </button>
      </div>
      <textarea value={sample.com} onChange={set('com')} placeholder="Comment text" aria-label="Comment text" rows={4} className={`${fieldClass} mt-2 w-full`} />
    </div>
  );
}
