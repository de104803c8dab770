// The picture's zoom, pan, rotation and fit. The wheel zooms over the stage,
// a drag pans a zoomed picture and a double click zooms to the point or back;
// moving to another item starts from a fresh view (the fit stays).
import { useCallback, useEffect, useState, type CSSProperties, type MouseEvent as ReactMouseEvent } from 'react';
import { clampZoom, wheelZoom, zoomIn, zoomOut } from './viewState';

interface Drag {
  x: number;
  y: number;
  panX: number;
  panY: number;
}

const NO_PAN = { x: 0, y: 0 };

export function useViewerZoom(currentIndex: number, stageEl: HTMLDivElement | null, compareMode: boolean) {
  const [zoom, setZoom] = useState(1);
  const [pan, setPan] = useState(NO_PAN);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [rotation, setRotation] = useState(0);
  const [fit, setFit] = useState<'fit' | 'fill'>('fit');

  // Reset while rendering the new item, so that a step commits once, already reset.
  const [viewedIndex, setViewedIndex] = useState(currentIndex);
  if (viewedIndex !== currentIndex) {
    setViewedIndex(currentIndex);
    setZoom(1);
    setPan(NO_PAN);
    setDrag(null);
    setRotation(0);
  }

  // The wheel zooms; the listener is not passive so the page behind does not scroll.
  useEffect(() => {
    if (!stageEl || compareMode) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      setZoom((z) => wheelZoom(z, e.deltaY));
    };
    stageEl.addEventListener('wheel', onWheel, { passive: false });
    return () => stageEl.removeEventListener('wheel', onWheel);
  }, [stageEl, compareMode]);

  const stepIn = useCallback(() => setZoom(zoomIn), []);
  const stepOut = useCallback(() => setZoom(zoomOut), []);
  const reset = useCallback(() => {
    setZoom(1);
    setPan(NO_PAN);
  }, []);
  const rotate = useCallback(() => setRotation((r) => (r + 90) % 360), []);
  const toggleFit = useCallback(() => setFit((f) => (f === 'fit' ? 'fill' : 'fit')), []);

  const transform: CSSProperties = {
    transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom}) rotate(${rotation}deg)`,
    transition: drag ? 'none' : 'transform 200ms ease-out',
    objectFit: fit === 'fit' ? 'contain' : 'cover',
  };

  const endDrag = () => setDrag(null);
  const panHandlers = {
    onMouseDown: (e: ReactMouseEvent) => {
      if (compareMode || zoom <= 1) return;
      e.preventDefault();
      setDrag({ x: e.clientX, y: e.clientY, panX: pan.x, panY: pan.y });
    },
    onMouseMove: (e: ReactMouseEvent) => {
      if (drag) setPan({ x: drag.panX + e.clientX - drag.x, y: drag.panY + e.clientY - drag.y });
    },
    onMouseUp: endDrag,
    onMouseLeave: endDrag,
  };
  const onDoubleClick = (e: ReactMouseEvent<HTMLElement>) => {
    if (compareMode) return;
    if (zoom <= 1.05) {
      const box = e.currentTarget.getBoundingClientRect();
      const dx = e.clientX - (box.left + box.width / 2);
      const dy = e.clientY - (box.top + box.height / 2);
      setZoom(clampZoom(2.4));
      setPan({ x: -1.15 * dx, y: -1.15 * dy });
    } else reset();
  };
  const cursor = drag ? 'grabbing' : zoom > 1 ? 'grab' : 'default';

  return { zoom, fit, transform, cursor, panHandlers, onDoubleClick, zoomIn: stepIn, zoomOut: stepOut, reset, rotate, toggleFit };
}
