import { memo, useCallback, useEffect, useRef, useState } from 'react';
import { mediaReferrerPolicy } from '../../data/api';
import { useProxiedImage } from '../../data/cache';
import type { MediaItem } from '../../data/thread';
import { stripWindow } from './viewState';

const THUMB_PX = 48;
const GAP_PX = 4;
const PITCH_PX = THUMB_PX + GAP_PX;

// A step changes two thumbnails (the one left and the one reached); the others are not drawn again.
interface ThumbProps {
  item: MediaItem;
  index: number;
  current: boolean;
  /** The picture may be fetched (not yet while the viewer's own picture is on its way). */
  load: boolean;
  onPick(i: number): void;
}

const MediaStripThumb = memo(function MediaStripThumb({ item, index, current, load, onPick }: ThumbProps) {
  const { src } = useProxiedImage(load ? item.thumbnailUrl || null : null, { keepPrevious: true });
  return (
    <button
      type="button"
      aria-label={`Item ${index + 1}`}
      aria-current={current ? 'true' : undefined}
      onClick={() => onPick(index)}
      className={`h-12 w-12 shrink-0 overflow-hidden rounded transition ${
        current ? 'scale-110 opacity-100 outline outline-2 outline-[var(--accent)]' : 'opacity-50 hover:opacity-80'
      }`}
    >
      {src ? <img src={src} referrerPolicy={mediaReferrerPolicy(src)} alt="" draggable={false} className="h-full w-full object-cover" /> : <span className="block h-full w-full bg-zinc-800" />}
    </button>
  );
});

/**
 * The row of thumbnails under the stage; their pictures are asked for once
 * `load` is set, so that on opening they do not queue before the full image. Long threads hold hundreds of files,
 * so only the thumbnails near the visible part of the row are drawn (and so
 * fetched); spacers keep the row's scroll width.
 */
export function MediaStrip({ items, currentIndex, load, onPick }: { items: MediaItem[]; currentIndex: number; load: boolean; onPick(i: number): void }) {
  const rowRef = useRef<HTMLDivElement | null>(null);
  const [view, setView] = useState({ left: 0, width: typeof window === 'undefined' ? 1024 : window.innerWidth * 0.8 });
  const measure = useCallback(() => {
    const row = rowRef.current;
    if (!row) return;
    const width = row.clientWidth || window.innerWidth * 0.8;
    setView((v) => (v.left === row.scrollLeft && v.width === width ? v : { left: row.scrollLeft, width }));
  }, []);
  useEffect(() => {
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [measure]);

  const { first, end } = stripWindow(view.left, view.width, items.length, PITCH_PX);
  const shown = [];
  for (let i = first; i < end; i++) {
    shown.push(<MediaStripThumb key={i} item={items[i]} index={i} current={i === currentIndex} load={load} onPick={onPick} />);
  }
  return (
    <div className="absolute inset-x-0 bottom-0 flex justify-center bg-gradient-to-t from-black/80 to-transparent pb-3 pt-6">
      <div
        ref={rowRef}
        onScroll={measure}
        data-testid="media-strip"
        className="flex max-w-[80vw] overflow-x-auto py-1"
        style={{ gap: `${GAP_PX}px` }}
      >
        {first > 0 && <span aria-hidden className="shrink-0" style={{ width: first * PITCH_PX - GAP_PX }} />}
        {shown}
        {end < items.length && <span aria-hidden className="shrink-0" style={{ width: (items.length - end) * PITCH_PX - GAP_PX }} />}
      </div>
    </div>
  );
}
