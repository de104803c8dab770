// Tables and formatting shared by the Settings sections.

export const translationLanguageOptions = [
  { value: 'system', label: 'System Language' },
  { value: 'en', label: 'English' },
  { value: 'es', label: 'Spanish' },
  { value: 'fr', label: 'French' },
  { value: 'de', label: 'German' },
  { value: 'it', label: 'Italian' },
  { value: 'pt', label: 'Portuguese' },
  { value: 'ru', label: 'Russian' },
  { value: 'ja', label: 'Japanese' },
  { value: 'ko', label: 'Korean' },
  { value: 'zh', label: 'Chinese' },
];

/** A time as the user's locale writes it: abbreviated month, day, hour and minute; no year, no seconds. */
export function formatDateTime(time: number): string {
  return new Date(time).toLocaleString(undefined, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });
}

/** A slider label's number: one decimal, a half rounding up (1.25 reads 1.3). */
export function oneDecimal(value: number): string {
  if (!Number.isFinite(value)) return String(value);
  return (Math.round(value * 10 + 1e-9) / 10).toFixed(1);
}
