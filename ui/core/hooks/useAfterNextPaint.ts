// A value handed on in the frame after the one that paints its change: the
// change's own frame lays out and paints only what reads the value itself (a
// field's text), and what follows the handed value (a long list shown or
// hidden) is built in the next frame's animation callbacks and laid out and
// painted in that frame. Changes that come faster than that are joined: one
// hand-off a frame at most, always of the latest value.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';

export function useAfterNextPaint<T>(value: T): T {
  const [handed, setHanded] = useState(value);
  const latest = useRef(value);
  const frame = useRef<number | null>(null);
  // Asked for in the change's own commit, so that the first frame waited for is the one that paints it.
  useLayoutEffect(() => {
    latest.current = value;
    if (frame.current !== null || Object.is(value, handed)) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = requestAnimationFrame(() => {
        frame.current = null;
        flushSync(() => setHanded(() => latest.current));
      });
    });
  }, [value, handed]);
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = null;
    },
    [],
  );
  return handed;
}
