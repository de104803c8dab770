import { useCallback, useEffect, useRef, useState } from 'react';

/**
 * A section's status text. Each `show` starts its own timer that clears
 * whatever text is showing when it fires; timers end with the page.
 */
export function useStatusMessage(): [string | null, (text: string, ms: number) => void] {
  const [text, setText] = useState<string | null>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);
  const show = useCallback((next: string, ms: number) => {
    setText(next);
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setText(null);
    }, ms);
    timers.current.add(timer);
  }, []);
  return [text, show];
}
