// Names and summaries of filter rules as the Filters section shows them.
import type { FilterAction, FilterRule, FilterType } from '../../../data/filters';

interface TypeRow {
  type: FilterType;
  addLabel: string;
  listLabel: string;
  placeholder: string;
}

export const filterTypeRows: readonly TypeRow[] = [
  { type: 'keyword', addLabel: 'Keyword', listLabel: 'Keyword', placeholder: 'Pattern...' },
  { type: 'regex', addLabel: 'Regex', listLabel: 'Regex', placeholder: 'Regex...' },
  { type: 'userId', addLabel: 'Poster ID', listLabel: 'Poster ID', placeholder: 'e.g. AbCDeF12' },
  { type: 'tripcode', addLabel: 'Tripcode', listLabel: 'Tripcode', placeholder: 'e.g. !TripCode' },
  { type: 'country', addLabel: 'Country', listLabel: 'Country', placeholder: 'e.g. US' },
  { type: 'imageHash', addLabel: 'Image Hash (md5)', listLabel: 'Image Hash', placeholder: 'Exact md5...' },
];

export const addTypeOptions = filterTypeRows.map((r) => ({ value: r.type, label: r.addLabel }));
export const listTypeOptions = filterTypeRows.map((r) => ({ value: r.type, label: r.listLabel }));
export const actionOptions: { value: FilterAction; label: string }[] = [
  { value: 'hide', label: 'Hide' },
  { value: 'highlight', label: 'Highlight' },
];

export function placeholderFor(type: string): string {
  return filterTypeRows.find((r) => r.type === type)?.placeholder ?? '';
}

/** Only these types read the "Case sensitive" box. */
export function usesCase(type: string): boolean {
  return type === 'keyword' || type === 'regex' || type === 'tripcode';
}

export function filterTypeLabel(type: string): string {
  return filterTypeRows.find((r) => r.type === type)?.listLabel ?? type;
}

const SUMMARY_PATTERN_LENGTH = 20;

/** "<action> <type>: <pattern>", the pattern cut to 20 characters and "...". */
export function describeFilterRule(rule: Pick<FilterRule, 'action' | 'type' | 'pattern'>): string {
  const chars = Array.from(rule.pattern ?? '');
  const pattern =
    chars.length > SUMMARY_PATTERN_LENGTH ? `${chars.slice(0, SUMMARY_PATTERN_LENGTH).join('')}...` : chars.join('');
  return `${rule.action === 'hide' ? 'Hide' : 'Highlight'} ${filterTypeLabel(rule.type)}: ${pattern}`;
}
