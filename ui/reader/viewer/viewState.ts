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

export interface Size {
  width: number;
  height: number;
}

const isSize = (s: Partial<Size> | null | undefined): s is Size =>
  !!s && Number.isFinite(s.width) && Number.isFinite(s.height) && (s.width as number) > 0 && (s.height as number) > 0;

/**
 * How large a picture or video of `natural` size is drawn in a `box` before
 * any zoom: "fit" shows all of it and never enlarges it (a small picture keeps
 * its own size), "fill" covers the box. `scale` is drawn over natural, so
 * the zoom label can say what 100% really is. Null when either size is unknown.
 */
export function drawnSize(natural: Partial<Size> | null | undefined, box: Partial<Size> | null | undefined, fit: 'fit' | 'fill'): (Size & { scale: number }) | null {
  if (!isSize(natural) || !isSize(box)) return null;
  const ratio = fit === 'fit'
    ? Math.min(1, box.width / natural.width, box.height / natural.height)
    : Math.max(box.width / natural.width, box.height / natural.height);
  return { width: natural.width * ratio, height: natural.height * ratio, scale: ratio };
}
