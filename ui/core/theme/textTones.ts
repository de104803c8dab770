// The text colours of the reader (posts, comments, the thread header and
// list), each as its Tailwind classes for both themes, with the background it
// carries when it has one of its own; without one it lies on the theme's
// surfaces (themeColors.ts). Components take their text colours from here
// only, so that one table holds every pairing that has to stay readable; the
// contrast test checks each against every accent the settings offer.

export interface TextTone {
  /** The text colour classes, light first, then the dark override when there is one. */
  text: string;
  /** The tone's own background classes; absent for text on the theme's surfaces. */
  bg?: string;
  /** Contrast needed: 4.5 for text (the default), 3 for icons that carry meaning without words. */
  min?: number;
}

export const TONES = {
  body: { text: 'text-zinc-900 dark:text-zinc-100' },
  secondary: { text: 'text-zinc-800 dark:text-zinc-200' },
  muted: { text: 'text-zinc-600 dark:text-[#a9a9b2]' },
  control: { text: 'text-zinc-600 dark:text-zinc-300' },
  accent: { text: 'text-[var(--accent-text)]' },
  accentChip: { text: 'text-[var(--accent-text)]', bg: 'bg-[var(--accent)]/10' },
  onAccent: { text: 'text-[var(--accent-on)]', bg: 'bg-[var(--accent-fill)]' },
  greentext: { text: 'text-[var(--greentext)]' },
  danger: { text: 'text-red-700 dark:text-red-300' },
  nameNamed: { text: 'text-green-800 dark:text-green-500' },
  nameMod: { text: 'text-purple-700 dark:text-purple-300' },
  greyPill: { text: 'text-zinc-700 dark:text-zinc-200', bg: 'bg-zinc-200 dark:bg-zinc-700' },
  greyChip: { text: 'text-zinc-600 dark:text-zinc-300', bg: 'bg-zinc-200 dark:bg-zinc-700' },
  quickFilterOff: { text: 'text-zinc-700 dark:text-zinc-300', bg: 'bg-zinc-200 dark:bg-zinc-800' },
  opBadge: { text: 'text-white', bg: 'bg-blue-600' },
  newBadge: { text: 'text-green-800', bg: 'bg-green-100' },
  translationOn: { text: 'text-blue-700 dark:text-blue-400', bg: 'bg-blue-500/15' },
  savedBadge: { text: 'text-emerald-800 dark:text-emerald-400', bg: 'bg-emerald-600/15' },
  codeBlock: { text: 'text-zinc-100', bg: 'bg-zinc-900' },
  darkChip: { text: 'text-zinc-100', bg: 'bg-zinc-700' },
  darkCard: { text: 'text-zinc-300', bg: 'bg-zinc-800' },
  darkCardLabel: { text: 'text-red-400', bg: 'bg-zinc-800' },
  notice: { text: 'text-zinc-600 dark:text-zinc-400', bg: 'bg-zinc-100 dark:bg-zinc-900' },
  noticeLink: { text: 'text-[var(--accent-text)]', bg: 'bg-zinc-100 dark:bg-zinc-900' },
  statusPill: { text: 'text-white', bg: 'bg-zinc-800' },
  iconSticky: { text: 'text-amber-700 dark:text-amber-400', min: 3 },
  iconClosed: { text: 'text-red-600 dark:text-red-400', min: 3 },
  iconArchived: { text: 'text-zinc-500 dark:text-zinc-400', min: 3 },
  // The lifetime badge: its text in a readable shade of the estimate's colour, on that colour at
  // alpha 0x20 (the badge draws that background itself, from the estimate).
  lifetimeCritical: { text: 'text-red-700 dark:text-red-400', bg: 'bg-[#FF453A20]' },
  lifetimeDanger: { text: 'text-orange-800 dark:text-orange-400', bg: 'bg-[#FF9F0A20]' },
  lifetimeWarning: { text: 'text-yellow-800 dark:text-yellow-300', bg: 'bg-[#FFD60A20]' },
  lifetimeSafe: { text: 'text-green-800 dark:text-green-400', bg: 'bg-[#30D15820]' },
} as const satisfies Record<string, TextTone>;

export type ToneName = keyof typeof TONES;

/** The tone's text and background classes together. */
export function tone(name: ToneName): string {
  const t: TextTone = TONES[name];
  return t.bg ? `${t.text} ${t.bg}` : t.text;
}

const LIFETIME_TONES: Record<string, ToneName> = {
  Critical: 'lifetimeCritical',
  Danger: 'lifetimeDanger',
  Warning: 'lifetimeWarning',
  Safe: 'lifetimeSafe',
};

/** The tone of the lifetime badge for an estimate's label. */
export function lifetimeToneName(label: string): ToneName {
  return LIFETIME_TONES[label] ?? 'lifetimeCritical';
}
