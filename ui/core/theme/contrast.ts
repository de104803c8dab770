// Colour arithmetic for readable text: WCAG relative luminance and contrast
// ratio over sRGB, and the shades of a colour that keep text readable on the
// theme's surfaces.

export type Rgb = readonly [number, number, number];

export const WHITE: Rgb = [255, 255, 255];
export const BLACK: Rgb = [0, 0, 0];

/** "#rgb" or "#rrggbb" (any case) as channels 0..255; null for anything else. */
export function parseHex(hex: string): Rgb | null {
  const m = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(hex.trim());
  if (!m) return null;
  const h = m[1].length === 3 ? [...m[1]].map((c) => c + c).join('') : m[1];
  return [parseInt(h.slice(0, 2), 16), parseInt(h.slice(2, 4), 16), parseInt(h.slice(4, 6), 16)];
}

export function toHex(rgb: Rgb): string {
  return `#${rgb.map((c) => Math.round(Math.min(255, Math.max(0, c))).toString(16).padStart(2, '0')).join('')}`;
}

function linear(c: number): number {
  const s = c / 255;
  return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
}

export function relativeLuminance([r, g, b]: Rgb): number {
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrastRatio(a: Rgb, b: Rgb): number {
  const la = relativeLuminance(a);
  const lb = relativeLuminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

/** `top` laid over `base` at opacity `alpha` (0..1). */
export function over(top: Rgb, alpha: number, base: Rgb): Rgb {
  return [0, 1, 2].map((i) => top[i] * alpha + base[i] * (1 - alpha)) as unknown as Rgb;
}

/** The least-moved shade of `color` toward `target` that reads at `min` on every one of `surfaces`. */
export function readableShade(color: Rgb, surfaces: readonly Rgb[], target: Rgb, min: number): Rgb {
  for (let step = 0; step <= 100; step++) {
    const shade = over(target, step / 100, color).map(Math.round) as unknown as Rgb;
    if (surfaces.every((s) => contrastRatio(shade, s) >= min)) return shade;
  }
  return target;
}
