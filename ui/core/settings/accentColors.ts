export interface AccentColor {
  label: string;
  hex: string;
}

// In the order of the swatches on the Settings page.
export const accentColors = {
  blue: { label: 'Blue', hex: '#0a84ff' },
  neonGreen: { label: 'Neon Green', hex: '#33ff33' },
  cyberpunkPink: { label: 'Cyberpunk Pink', hex: '#ff0080' },
  orange: { label: 'Orange', hex: '#ff9500' },
  red: { label: 'Red', hex: '#ff3b30' },
  purple: { label: 'Purple', hex: '#af52de' },
  yellow: { label: 'Yellow', hex: '#ffcc00' },
  mint: { label: 'Mint', hex: '#00c7be' },
  teal: { label: 'Teal', hex: '#30b0c7' },
  indigo: { label: 'Indigo', hex: '#5856d6' },
  gold: { label: 'Gold', hex: '#ffd700' },
  crimson: { label: 'Crimson', hex: '#dc143c' },
  violet: { label: 'Violet', hex: '#8a2be2' },
  lime: { label: 'Lime', hex: '#bfff00' },
  rose: { label: 'Rose', hex: '#ff6680' },
  coral: { label: 'Coral', hex: '#ff7f50' },
  peach: { label: 'Peach', hex: '#ffcc99' },
  skyBlue: { label: 'Sky Blue', hex: '#87ceeb' },
  navy: { label: 'Navy', hex: '#000080' },
  forest: { label: 'Forest', hex: '#228b22' },
  lavender: { label: 'Lavender', hex: '#b57edc' },
  copper: { label: 'Copper', hex: '#b87333' },
  magenta: { label: 'Magenta', hex: '#ff00ff' },
  turquoise: { label: 'Turquoise', hex: '#40e0d0' },
} as const satisfies Record<string, AccentColor>;

export type AccentColorKey = keyof typeof accentColors;

export const DEFAULT_ACCENT_HEX = '#0a84ff';

export function accentHex(key: string): string {
  return Object.hasOwn(accentColors, key) ? accentColors[key as AccentColorKey].hex : DEFAULT_ACCENT_HEX;
}
