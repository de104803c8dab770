// The pixels of PNG screenshots (8-bit RGB or RGBA, not interlaced), for
// tests that compare what the screen showed.

export { decodePng } from '../../tools/icons/png.mjs';

/** The brightest channel value inside a rectangle of a decoded picture. */
export function brightest(img, { x, y, width, height }) {
  let max = 0;
  for (let j = Math.max(0, y); j < Math.min(img.height, y + height); j++)
    for (let i = Math.max(0, x); i < Math.min(img.width, x + width); i++)
      for (let k = 0; k < 3; k++) max = Math.max(max, img.px[(j * img.width + i) * img.channels + k]);
  return max;
}

/** How many pixels of a rectangle differ (by more than `tolerance` in a channel) between two pictures. */
export function differingPixels(a, b, { x, y, width, height }, tolerance = 8) {
  let n = 0;
  for (let j = y; j < y + height; j++)
    for (let i = x; i < x + width; i++) {
      const pa = (j * a.width + i) * a.channels, pb = (j * b.width + i) * b.channels;
      if ([0, 1, 2].some((k) => Math.abs(a.px[pa + k] - b.px[pb + k]) > tolerance)) n++;
    }
  return n;
}
