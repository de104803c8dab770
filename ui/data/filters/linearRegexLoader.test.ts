import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

describe('the regex engine, loaded on demand', () => {
  it('a regex rule matches nothing until the engine has come, then every view is handed the rules anew', async () => {
    // A page in which nothing has loaded the engine yet.
    vi.resetModules();
    const slot = Symbol.for('driftwell.linearRegexCompiler');
    const shared = globalThis as { [slot]?: unknown };
    delete shared[slot];
    const { ruleMatches, evaluateFilters, validateFilterPattern } = await import('./filterEngine');
    const { useFiltersStore } = await import('./filtersStore');
    const loader = await import('./linearRegexLoader');
    await useFiltersStore.hydration.settled;
    const rule = { id: 'late', enabled: true, type: 'regex' as const, action: 'hide' as const, pattern: 'c[aeiou]ts' };
    useFiltersStore.setState({ filters: [rule] });
    const handedOut = useFiltersStore.getState().filters;
    const post = { no: 1, com: 'cats' };

    // Until then only the syntax is checked, and the rule hides nothing.
    expect(validateFilterPattern('regex', '(a)\\1')).toBeNull();
    expect(validateFilterPattern('regex', '(')).toMatch(/^Invalid regular expression/);
    expect(ruleMatches(post, rule)).toBe(false);
    expect(evaluateFilters(post, handedOut).hide).toBe(false);

    await loader.loadLinearRegex();
    const anew = useFiltersStore.getState().filters;
    expect(anew).not.toBe(handedOut);
    expect(anew).toEqual([rule]);
    expect(evaluateFilters(post, anew).hide).toBe(true);
    expect(evaluateFilters(post, handedOut).hide).toBe(true);
    expect(validateFilterPattern('regex', '(a)\\1')).toMatch(/backreferences/);
  });

  it.each([
    ['a regex rule', [{ id: 'r', enabled: true, type: 'regex', action: 'hide', pattern: 'c[aeiou]ts' }], false],
    ['a disabled regex rule', [{ id: 'r', enabled: false, type: 'regex', action: 'hide', pattern: 'c[aeiou]ts' }], true],
    ['a blank regex rule', [{ id: 'r', enabled: true, type: 'regex', action: 'hide', pattern: '  ' }], true],
    ['keyword rules only', [{ id: 'k', enabled: true, type: 'keyword', action: 'hide', pattern: 'cats' }], true],
  ] as const)('a view judging %s waits for the engine only when it needs it (ready at once: %s)', async (_name, rules, atOnce) => {
    vi.resetModules();
    const slot = Symbol.for('driftwell.linearRegexCompiler');
    delete (globalThis as { [slot]?: unknown })[slot];
    const { useRulesReady } = await import('./useRulesReady');
    const loader = await import('./linearRegexLoader');
    const { result } = renderHook(() => useRulesReady(rules as never));
    expect(result.current).toBe(atOnce);
    await act(() => loader.loadLinearRegex());
    expect(result.current).toBe(true);
  });
});
