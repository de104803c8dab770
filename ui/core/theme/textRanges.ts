// The ranges of the two text settings: what the Settings sliders offer and
// what the theme applies. A stored or imported value outside a range is
// applied at its nearest end, so no value can make the page unusable.

export interface NumberRange {
  min: number;
  max: number;
  step: number;
  fallback: number;
}

export const FONT_SCALE_RANGE: NumberRange = { min: 0.8, max: 1.5, step: 0.1, fallback: 1 };
export const LINE_HEIGHT_RANGE: NumberRange = { min: 1, max: 2, step: 0.1, fallback: 1.5 };

/** A usable value for a text setting: finite and positive, else none. */
export function isUsableTextSetting(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0;
}

/** The value inside the range; anything unusable gives the range's fallback. */
export function clampToRange(value: unknown, range: NumberRange): number {
  if (!isUsableTextSetting(value)) return range.fallback;
  return Math.min(range.max, Math.max(range.min, value));
}
