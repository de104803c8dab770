// Pure rules of the viewer's zoom and compare target.

export const MIN_ZOOM = 0.5;
export const MAX_ZOOM = 10;

export function clampZoom(zoom: number): number {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
}

export const zoomIn = (zoom: number) => clampZoom(zoom * 1.5);
export const zoomOut = (zoom: number) => clampZoom(zoom / 1.5);

/** Wheel away from the user zooms in; every other wheel movement, sideways too, zooms out. */
export function wheelZoom(zoom: number, deltaY: number): number {
  return clampZoom(zoom * (deltaY < 0 ? 1.1 : 0.9));
}

/** The next compare target after `target`, skipping the current item, with wrap-around. */
export function cycleCompareTarget(target: number | null, current: number, count: number): number | null {
  if (count < 2) return null;
  let pos = target ?? current;
  for (let step = 0; step < count; step++) {
    pos = (((pos + 1) % count) + count) % count;
    if (pos !== current) return pos;
  }
  return null;
}

/** Which thumbnails of a sideways-scrolling strip are near the view: [first, end). */
export function stripWindow(scrollLeft: number, viewWidth: number, count: number, pitch: number, overscan = 8) {
  const first = Math.max(0, Math.floor(scrollLeft / pitch) - overscan);
  const end = Math.min(count, Math.ceil((scrollLeft + viewWidth) / pitch) + overscan);
  return { first, end: Math.max(first, end) };
}
