// The thread map beside the list: a track with the viewport band, which
// follows the scrolled pixels, and dots at the list positions of highlighted,
// flashing, selected and first unread posts. A click scrolls the list there.
// The band is moved on the element itself: scrolling renders nothing.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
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
}

export function ThreadMinimap({ markers, progress, scroller, reduceMotion }: ThreadMinimapProps) {
  const bandRef = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const place = () => {
      if (bandRef.current) bandRef.current.style.top = bandTop(progress.get());
    };
    place();
    return progress.subscribe(place);
  }, [progress]);
  return (
    <div className="pointer-events-none fixed top-1/2 right-2 z-20 -translate-y-1/2" data-testid="thread-minimap">
      <div
        className="pointer-events-auto h-[13rem] w-4 cursor-pointer rounded-full bg-zinc-300/70 p-[0.125rem] shadow dark:bg-zinc-700/70"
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
    </div>
  );
}
