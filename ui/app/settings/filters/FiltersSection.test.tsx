import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { FilterRule } from '../../../data/filters';
import { persistKeys } from '../../../core/persist/persistKeys';
import { choose, click, renderSettings, section, type, warmUp } from '../testing/renderSettings';
import { describeFilterRule } from './filterLabels';

// Each test loads the page's modules afresh; a busy machine can take a while.
vi.setConfig({ testTimeout: 30_000 });
beforeAll(warmUp, 30_000);

afterEach(() => {
  vi.doUnmock('../../../core/buildConfig');
});

const rule = (id: string, patch: Partial<FilterRule> = {}): FilterRule => ({ id, enabled: true, type: 'keyword', action: 'hide', pattern: 'spam', ...patch });
const only = 'filters' as const;
const withRules = (filters: FilterRule[], profiles: unknown[] = [], activeProfileId: string | null = null) => ({
  only,
  seed: { [persistKeys.filters]: { filters, profiles, activeProfileId } },
});
const newPattern = () => screen.getByRole('textbox', { name: 'New rule pattern' }) as HTMLInputElement;
const addButton = () => section('Filters').getByRole('button', { name: 'Add' }) as HTMLButtonElement;
const patternOf = (id: string) => document.querySelector(`[data-filter-rule="${id}"] input:not([type])`) as HTMLInputElement;
const addCaseBox = () => within(screen.getByTestId('add-rule')).queryByRole('checkbox', { name: 'Case sensitive' }) as HTMLInputElement | null;
const result = () => screen.getByTestId('tester-result').textContent;

describe('adding a rule', () => {
  it('stores the trimmed pattern and empties the field; type, action and the case box stay', async () => {
    const { filters } = await renderSettings({ only });
    expect(addButton().disabled).toBe(true);
    await type(newPattern(), '   ');
    expect(addButton().disabled).toBe(true);
    await choose('New rule action', 'Highlight');
    fireEvent.click(addCaseBox()!);
    await type(newPattern(), '  foo bar  ');
    await click(addButton());
    expect(filters.getState().filters).toMatchObject([{ enabled: true, type: 'keyword', action: 'highlight', pattern: 'foo bar', caseSensitive: true }]);
    expect(newPattern().value).toBe('');
    expect(addCaseBox()!.checked).toBe(true);
  });

  it('leaves caseSensitive out for a type that does not read it, and the box comes back checked', async () => {
    const { filters } = await renderSettings({ only });
    fireEvent.click(addCaseBox()!);
    await choose('New rule type', 'Poster ID');
    expect(addCaseBox()).toBeNull();
    expect(newPattern().placeholder).toBe('e.g. AbCDeF12');
    await type(newPattern(), 'AbCDeF12');
    await click(addButton());
    expect(filters.getState().filters[0]).not.toHaveProperty('caseSensitive');
    await choose('New rule type', 'Keyword');
    expect(addCaseBox()!.checked).toBe(true);
  });

  it('a regex the store refuses shows why under the field and keeps the text', async () => {
    const { filters } = await renderSettings({ only });
    await choose('New rule type', 'Regex');
    await type(newPattern(), 'a(b');
    await click(addButton());
    expect(filters.getState().filters).toEqual([]);
    expect(newPattern().value).toBe('a(b');
    expect(section('Filters').getByText(/^Invalid regular expression/)).toBeTruthy();
    await type(newPattern(), 'a(b)');
    expect(section('Filters').queryByText(/^Invalid regular expression/)).toBeNull();
    await click(addButton());
    expect(filters.getState().filters).toMatchObject([{ type: 'regex', pattern: 'a(b)' }]);
  });
});

describe('adding a rule with Enter', () => {
  const press = (key: string, extra: Record<string, unknown> = {}) =>
    act(async () => void fireEvent.keyDown(newPattern(), { key, ...extra }));

  it('Enter in the pattern field adds the rule as Add does; nothing for a blank field or another key', async () => {
    const { filters } = await renderSettings({ only });
    await type(newPattern(), '   ');
    await press('Enter');
    expect(filters.getState().filters).toEqual([]);
    await type(newPattern(), ' spam ');
    await press('a');
    expect(filters.getState().filters).toEqual([]);
    await press('Enter', { isComposing: true });
    expect(filters.getState().filters).toEqual([]);
    await press('Enter');
    expect(filters.getState().filters).toMatchObject([{ type: 'keyword', action: 'hide', pattern: 'spam' }]);
    expect(newPattern().value).toBe('');
  });

  it('a refused regex keeps its text and shows why, on Enter too', async () => {
    const { filters } = await renderSettings({ only });
    await choose('New rule type', 'Regex');
    await type(newPattern(), 'a(b');
    await press('Enter');
    expect(filters.getState().filters).toEqual([]);
    expect(newPattern().value).toBe('a(b');
    expect(section('Filters').getByText(/^Invalid regular expression/)).toBeTruthy();
  });
});

describe('editing a listed rule', () => {
  it('keeps the text being typed while the store holds it trimmed', async () => {
    const { filters } = await renderSettings(withRules([rule('r1', { pattern: 'foo' })]));
    for (const typed of ['foo ', 'foo b', 'foo ba', 'foo bar', ' foo bar ']) {
      await type(patternOf('r1'), typed);
      expect(patternOf('r1').value).toBe(typed);
    }
    expect(filters.getState().filters[0].pattern).toBe('foo bar');
  });

  it('a refused regex edit shows the reason and leaves the stored rule; a change from elsewhere shows at once', async () => {
    const { filters } = await renderSettings(withRules([rule('r1', { type: 'regex', pattern: 'ab' })]));
    await type(patternOf('r1'), 'ab[');
    expect(patternOf('r1').value).toBe('ab[');
    expect(filters.getState().filters[0].pattern).toBe('ab');
    expect(section('Filters').getByText(/^Invalid regular expression/)).toBeTruthy();
    act(() => void filters.getState().updateFilter('r1', { pattern: 'xyz' }));
    expect(patternOf('r1').value).toBe('xyz');
    expect(section('Filters').queryByText(/^Invalid regular expression/)).toBeNull();
  });

  it('after another change the store takes, a refused text gives way to the stored pattern', async () => {
    const { filters } = await renderSettings(withRules([rule('r1', { type: 'regex', pattern: 'ab' })]));
    await type(patternOf('r1'), 'ab[');
    expect(section('Filters').getByText(/^Invalid regular expression/)).toBeTruthy();
    await choose('Type of Hide Regex: ab', 'Keyword');
    expect(filters.getState().filters[0]).toMatchObject({ type: 'keyword', pattern: 'ab' });
    expect(patternOf('r1').value).toBe('ab');
    expect(section('Filters').queryByText(/^Invalid regular expression/)).toBeNull();
    // Blanks typed around the stored text stay while it is the stored text.
    await type(patternOf('r1'), 'ab ');
    await choose('Action of Hide Keyword: ab', 'Highlight');
    expect(patternOf('r1').value).toBe('ab ');
  });

  it('switches, changes type and action, deletes; Clear All is disabled with its tooltip when empty', async () => {
    const { filters } = await renderSettings(withRules([rule('r1'), rule('r2', { pattern: 'other' })]));
    const clearAll = section('Filters').getByRole('button', { name: 'Clear All' }) as HTMLButtonElement;
    expect(clearAll.title).toBe('Clear all filters');
    await click(screen.getByRole('switch', { name: 'Enable Hide Keyword: spam' }));
    await choose('Action of Hide Keyword: other', 'Highlight');
    await choose('Type of Highlight Keyword: other', 'Country');
    expect(filters.getState().filters.map((r) => [r.enabled, r.action, r.type])).toEqual([
      [false, 'hide', 'keyword'],
      [true, 'highlight', 'country'],
    ]);
    await click(screen.getAllByRole('button', { name: 'Delete' })[0]);
    expect(filters.getState().filters.map((r) => r.id)).toEqual(['r2']);
    await click(clearAll);
    expect(screen.getByText('No filters yet.')).toBeTruthy();
    expect(clearAll.disabled).toBe(true);
    expect(clearAll.title).toBe('No filters to clear');
  });
});

describe('profiles', () => {
  const profile = (id: string, name: string) => ({ id, name, filters: [rule('p')], createdAt: 1, updatedAt: 1 });

  it('"Save Current" without a name makes "Profile 3" first and active; deleting the active one unmarks it', async () => {
    const { filters } = await renderSettings(withRules([rule('r1')], [profile('b', 'Two'), profile('a', 'One')]));
    expect(screen.getByText('2 saved')).toBeTruthy();
    await click(screen.getByRole('button', { name: 'Save Current' }));
    const [made] = filters.getState().profiles;
    expect([made.name, made.filters.map((r) => r.id), filters.getState().activeProfileId]).toEqual(['Profile 3', ['r1'], made.id]);
    const row = document.querySelector(`[data-filter-profile="${made.id}"]`)!;
    expect(row.textContent).toContain('Active');
    expect(row.textContent).toContain('1 rule · updated');
    await click(row.querySelector('button:last-of-type') as HTMLElement);
    expect(filters.getState().activeProfileId).toBeNull();
    expect(filters.getState().filters.map((r) => r.id)).toEqual(['r1']);
    expect(screen.queryByText('Active')).toBeNull();
  });

  it('"Load" replaces the rules and marks the profile; "Update" copies the current rules into it', async () => {
    const { filters } = await renderSettings(withRules([rule('r1')], [profile('a', 'One')]));
    await click(screen.getByRole('button', { name: 'Load' }));
    expect(filters.getState().filters.map((r) => r.id)).toEqual(['p']);
    expect(screen.getByText('Active')).toBeTruthy();
    act(() => void filters.getState().addFilter({ enabled: true, type: 'keyword', action: 'hide', pattern: 'new' }));
    await click(screen.getByTitle('Overwrite this profile with current filters'));
    expect(filters.getState().profiles[0].filters.map((r) => r.pattern)).toEqual(['spam', 'new']);
  });

  it('shows the hint with no profile', async () => {
    await renderSettings({ only });
    expect(screen.getByText('Save your current rule set as a profile to switch fast between boards/modes.')).toBeTruthy();
  });
});

describe('rule tester', () => {
  const sample = (label: string, value: string) => type(screen.getByRole('textbox', { name: label }), value);

  it.each<[string, { type?: string; pattern: string; caseSensitive?: boolean; sample?: [string, string][] }, string]>([
    ['a blank draft', { pattern: '   ' }, 'Add or select a rule to test.'],
    ['keyword "anon" against the untouched name', { pattern: 'anon' }, 'Matches Sample'],
    ['the same, case sensitive', { pattern: 'anon', caseSensitive: true }, 'No Match'],
    ['an image hash of another case', { type: 'Image Hash (md5)', pattern: 'ABC', sample: [['Image Hash (md5)', 'abc']] }, 'No Match'],
    ['an exact image hash', { type: 'Image Hash (md5)', pattern: 'abc', sample: [['Image Hash (md5)', 'abc']] }, 'Matches Sample'],
    ['country "us" against US', { type: 'Country', pattern: 'us', sample: [['Country (e.g. US)', 'US']] }, 'Matches Sample'],
    ['".webm" with a file name typed without it', { pattern: '.webm', sample: [['Filename', 'clip']] }, 'No Match'],
    ['a comment entity', { pattern: '>implying', sample: [['Comment text', '&gt;implying']] }, 'Matches Sample'],
    ['a regex that does not compile', { type: 'Regex', pattern: 'a(', sample: [['Subject', 'a(']] }, 'No Match'],
  ])('%s: %s', async (_name, c, expected) => {
    await renderSettings({ only });
    if (c.type) await choose('New rule type', c.type);
    if (c.caseSensitive) fireEvent.click(addCaseBox()!);
    await type(newPattern(), c.pattern);
    for (const [label, value] of c.sample ?? []) await sample(label, value);
    expect(result()).toBe(expected);
  });

  it('tests a chosen stored rule as stored; a deleted one falls back to the prompt; Reset Sample restores the name', async () => {
    const { filters } = await renderSettings(withRules([rule('on', { pattern: 'Anonymous' }), rule('off', { pattern: 'Anon', enabled: false })]));
    await choose('Rule under test', 'Hide Keyword: Anonymous');
    expect(result()).toBe('Matches Sample');
    await sample('Name', 'someone');
    expect(result()).toBe('No Match');
    await click(screen.getByRole('button', { name: 'Reset Sample' }));
    expect((screen.getByRole('textbox', { name: 'Name' }) as HTMLInputElement).value).toBe('Anonymous');
    expect(result()).toBe('Matches Sample');
    act(() => filters.getState().removeFilter('on'));
    expect(result()).toBe('Add or select a rule to test.');
    await choose('Rule under test', 'Hide Keyword: Anon');
    expect(result()).toBe('No Match');
  });

  it.each([
    [{ action: 'hide', type: 'keyword', pattern: 'x'.repeat(20) }, `Hide Keyword: ${'x'.repeat(20)}`],
    [{ action: 'highlight', type: 'imageHash', pattern: 'x'.repeat(21) }, `Highlight Image Hash: ${'x'.repeat(20)}...`],
    [{ action: 'hide', type: 'fancy', pattern: 'p' }, 'Hide fancy: p'],
  ] as const)('summarises %o as "%s"', (r, text) => {
    expect(describeFilterRule(r as unknown as FilterRule)).toBe(text);
  });
});
