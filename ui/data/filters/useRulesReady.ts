// Whether a rule list can be judged as it stands: a regex rule needs the
// pattern engine, which is loaded on demand. A view that filters waits for
// it (showing its loading state), so that a post a regex rule hides never
// shows for the moment the engine takes to arrive.
import { useEffect, useState } from 'react';
import type { FilterRule } from './filterEngine';
import { linearRegexInstalled, loadLinearRegex, onLinearRegexInstalled } from './linearRegexLoader';

/** Whether the list holds a rule that runs on the pattern engine. */
export function needsPatternEngine(rules: readonly FilterRule[]): boolean {
  return rules.some((r) => r.enabled === true && r.type === 'regex' && typeof r.pattern === 'string' && r.pattern.trim() !== '');
}

/**
 * True once `rules` can be judged: no regex rule among them, or the engine
 * has come. An engine that fails to load counts as ready (its rules then
 * match nothing, and the failure is reported), so no view waits for ever.
 */
export function useRulesReady(rules: readonly FilterRule[]): boolean {
  const needs = needsPatternEngine(rules);
  const [, setArrived] = useState(0);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    if (!needs || linearRegexInstalled()) return;
    let live = true;
    const off = onLinearRegexInstalled(() => live && setArrived((n) => n + 1));
    loadLinearRegex().catch(() => live && setFailed(true));
    return () => {
      live = false;
      off();
    };
  }, [needs]);
  return !needs || failed || linearRegexInstalled();
}
