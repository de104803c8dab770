// A value handed on once the frame that shows its change has painted (two
// animation frames on): a keystroke's own frame then holds only the field, and
// the heavier work that follows the value starts after it. Changes that come
// faster than that are joined; the last one is always handed on.
import { useEffect, useState } from 'react';

export function useAfterPaint<T>(value: T): T {
  const [handed, setHanded] = useState(value);
  useEffect(() => {
    if (Object.is(value, handed)) return;
    let second: number | null = null;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => setHanded(() => value));
    });
    return () => {
      cancelAnimationFrame(first);
      if (second !== null) cancelAnimationFrame(second);
    };
    // Only a new value starts the wait; the handed one catching up needs none.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);
  return handed;
}
