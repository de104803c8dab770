// The two round buttons at the bottom right that take the list to its top or its end.
export interface ScrollButtonsProps {
  scroller: HTMLElement | null;
  reduceMotion: boolean;
  /** Takes the list to its end where scrolling to its height cannot (rows measured as they come in). */
  toEnd?: () => boolean;
}

export function ScrollButtons({ scroller, reduceMotion, toEnd }: ScrollButtonsProps) {
  const to = (where: 'top' | 'bottom') => {
    if (!scroller || (where === 'bottom' && toEnd?.())) return;
    scroller.scrollTo({ top: where === 'top' ? 0 : scroller.scrollHeight, behavior: reduceMotion ? 'auto' : 'smooth' });
  };
  const button = 'flex h-10 w-10 items-center justify-center rounded-full bg-zinc-800 text-white shadow-lg hover:bg-zinc-700';
  return (
    <div className="fixed right-6 bottom-6 z-20 flex flex-col gap-2" data-testid="scroll-buttons">
      <button type="button" className={button} title="Scroll to top" aria-label="Scroll to top" onClick={() => to('top')}>
        <svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" strokeWidth="2.5" aria-hidden="true">
          <path d="m6 15 6-6 6 6" />
        </svg>
      </button>
      <button type="button" className={button} title="Scroll to bottom" aria-label="Scroll to bottom" onClick={() => to('bottom')}>
        <svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" strokeWidth="2.5" aria-hidden="true">
          <path d="m6 9 6 6 6-6" />
        </svg>
      </button>
    </div>
  );
}
