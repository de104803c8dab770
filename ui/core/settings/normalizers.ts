// The three settings whose stored text is brought into its value set.

export type BoardViewMode = 'catalog' | 'gallery' | 'large' | 'list' | 'compact';
export type ThreadViewMode = 'normal' | 'gallery' | 'compact';

const clean = (value: unknown) => (typeof value === 'string' ? value.trim().toLowerCase() : '');

export function normalizeBoardViewMode(value: unknown): BoardViewMode {
  const t = clean(value);
  if (t === 'catalog' || t === 'gallery' || t === 'list' || t === 'compact') return t;
  if (t === 'large' || t === 'large card' || t === 'largecard') return 'large';
  return 'catalog';
}

export function normalizeThreadViewMode(value: unknown): ThreadViewMode {
  const t = clean(value);
  if (t === 'gallery' || t === 'compact') return t;
  return 'normal';
}

export function normalizeLanguage(value: unknown): string {
  const t = clean(value);
  if (t === '' || t === 'system' || t === 'auto') return 'system';
  const primary = t.split(/[-_]/, 1)[0];
  return primary === '' ? 'system' : primary;
}
