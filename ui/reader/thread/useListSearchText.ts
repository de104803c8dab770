// The search text the thread's list shows. A keystroke re-renders the search
// field alone (it reads the store itself; the thread page does not), so the
// keystroke's frame lays out and paints the field and nothing else. The list
// takes the text up once that frame has gone, in the next frame's animation
// callbacks, as a transition: it is filtered and its rows built between
// frames, a newer keystroke sets that work aside, and the list ends on the
// latest text. Keystrokes faster than the frames are joined: one hand-off a
// frame at most, always of the latest text.
import { startTransition, useEffect, useState } from 'react';
import { useThreadStore } from '../../data/thread';

const textOf = () => useThreadStore.getState().searchText;

export function useListSearchText(): string {
  const [text, setText] = useState(textOf);
  useEffect(() => {
    let frame: number | null = null;
    const handOn = () => {
      frame = null;
      const latest = textOf();
      startTransition(() => setText(latest));
    };
    // Asked for in the keystroke's own task, so that the first frame waited for is the one that paints the field.
    const schedule = () => {
      if (frame === null) frame = requestAnimationFrame(() => (frame = requestAnimationFrame(handOn)));
    };
    const unsubscribe = useThreadStore.subscribe((s, prev) => {
      if (s.searchText !== prev.searchText) schedule();
    });
    // A text typed between the first render and this subscription.
    if (textOf() !== text) schedule();
    return () => {
      unsubscribe();
      if (frame !== null) cancelAnimationFrame(frame);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- subscribed once, at mount: every later text comes through the subscription
  }, []);
  return text;
}
