// The thread map beside the list: a track with the viewport band, which
// follows the scrolled pixels, and dots at the list positions of highlighted,
// flashing, selected and first unread posts. A click scrolls the list there.
// The band is moved on the element itself: scrolling renders nothing.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useBoxSmallerThan } from '../../core/hooks/useBoxSmallerThan';
import { minimapScrollTop, type MinimapMarker } from './navigation';
import type { ScrollProgress } from './scrollProgress';

const bandTop = (scrolled: number) => `calc(${scrolled * 100}% - 12px)`;

/** The window's width, followed across resizes. */
export function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return width;
}

export interface ThreadMinimapProps {
  markers: readonly MinimapMarker[];
  progress: ScrollProgress;
  scroller: HTMLElement | null;
  reduceMotion: boolean;
  /** The header's height: the map stays below it. */
  top: number;
  /** The scroll buttons are shown: the map stays above them. */
  aboveButtons: boolean;
}

// The list's scroll bar is 12 px wide (index.css); the map stands just left of it.
const BESIDE_SCROLL_BAR = 'calc(12px + 0.25rem)';
// Clear of the scroll buttons' column: 1.5rem from the bottom, two 2.5rem buttons 0.5rem apart, and a gap.
const ABOVE_SCROLL_BUTTONS = '7.5rem';

export function ThreadMinimap({ markers, progress, scroller, reduceMotion, top, aboveButtons }: ThreadMinimapProps) {
  const bandRef = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const place = () => {
      if (bandRef.current) bandRef.current.style.top = bandTop(progress.get());
    };
    place();
    return progress.subscribe(place);
  }, [progress]);
  // Where the header and the buttons leave too little room, the map gives way
  // (the box keeps the map's width, so it is still measured without the map).
  const [roomRef, cramped] = useBoxSmallerThan('height', 3);
  // Centred in the room between the header and the bottom (or the scroll
  // buttons), and shorter than its 13rem where that room is less.
  return (
    <div
      ref={roomRef}
      className="pointer-events-none absolute z-20 flex w-4 items-center"
      style={{ top: top + 8, bottom: aboveButtons ? ABOVE_SCROLL_BUTTONS : '0.5rem', right: BESIDE_SCROLL_BAR }}
      data-testid="thread-minimap"
    >
      {cramped ? null : (
        <div
          className="pointer-events-auto h-[13rem] max-h-full w-4 cursor-pointer rounded-full bg-zinc-300/70 p-[0.125rem] shadow dark:bg-zinc-700/70"
          title="Thread map"
          onClick={(e) => {
            if (!scroller) return;
            const rect = e.currentTarget.getBoundingClientRect();
            const top = minimapScrollTop(e.clientY, rect.top, rect.height, scroller.scrollHeight, scroller.clientHeight);
            scroller.scrollTo({ top, behavior: reduceMotion ? 'auto' : 'smooth' });
          }}
        >
          <div className="relative h-full w-full overflow-hidden rounded-full bg-zinc-200/80 dark:bg-zinc-800/80">
            <div
              ref={bandRef}
              className="absolute inset-x-0 h-6 bg-[var(--accent)] opacity-30"
              style={{ top: bandTop(progress.get()) }}
              data-testid="minimap-band"
            />
            {markers.map((m) => (
              <div
                key={m.id}
                className="absolute left-1/2 h-1.5 w-1.5 -translate-x-1/2 rounded-full"
                style={{ top: `calc(${m.topPct}% - 3px)`, backgroundColor: m.color }}
                title={m.title}
                data-marker={m.id}
              />
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
