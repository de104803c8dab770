import { useCallback, useEffect, useRef, useState } from 'react';
import type { StatusMessage, StatusTone } from './rows';

/** Shows a section's outcome for `ms`, in the tone of what happened. */
export type ShowStatus = (text: string, ms: number, tone: StatusTone) => void;

/**
 * A section's status message. Each `show` starts its own timer that clears
 * whatever message is showing when it fires; timers end with the page.
 */
export function useStatusMessage(): [StatusMessage | null, ShowStatus] {
  const [message, setMessage] = useState<StatusMessage | null>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);
  const show = useCallback<ShowStatus>((text, ms, tone) => {
    setMessage({ text, tone });
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setMessage(null);
    }, ms);
    timers.current.add(timer);
  }, []);
  return [message, show];
}
