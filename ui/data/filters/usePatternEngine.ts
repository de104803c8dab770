import { useEffect, useState } from 'react';
import { loadLinearRegex } from './linearRegexLoader';

/**
 * Asks for the pattern engine (a chunk of its own) when the view mounts and
 * tells whether it has come: a view whose rules or searches show the guard's
 * reasons draws again once it is there. A chunk that fails to load leaves the
 * answer false; the guard's callers then treat patterns as not yet checked.
 */
export function usePatternEngine(): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    let live = true;
    loadLinearRegex().then(
      () => live && setReady(true),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return ready;
}
