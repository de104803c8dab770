// The colours the theme hands the page as custom properties, derived so that
// every text drawn in them reads at 4.5:1 or better. The accent a user picks
// stays the colour of fills, borders and glows (`--accent`); text in the
// accent colour uses `--accent-text`, a shade of it moved toward black in the
// light theme and toward white in the dark one just as far as the surfaces
// need; a fill that carries text uses `--accent-fill` with `--accent-on`.
import { BLACK, WHITE, contrastRatio, over, parseHex, readableShade, toHex, type Rgb } from './contrast';

/** Body text needs 4.5:1 against what it is drawn on. */
export const MIN_TEXT_CONTRAST = 4.5;

/** The surfaces text of the reader lies on: cards, the header, the pane behind them, the grey notices. */
export const SURFACES = {
  light: { card: WHITE, header: WHITE, page: WHITE, panel: parseHex('#f4f4f5')! },
  dark: { card: parseHex('#18181b')!, header: parseHex('#09090b')!, page: BLACK, panel: parseHex('#18181b')! },
} as const;

/** How strongly the accent tints the surfaces text in the accent lies on (chips at 10 %, the frame's glow at up to 16 %). */
export const ACCENT_TINTS = { light: [0.1, 0.09], dark: [0.1, 0.16] } as const;

/** Greentext: the boards' green, darkened in the light theme where #34C759 reads at 2.2:1 on white. */
export const GREENTEXT = { light: '#136a2a', dark: '#34c759' } as const;

/** Near-black text for fills too light to carry white. */
export const ON_LIGHT_FILL: Rgb = parseHex('#09090b')!;

export type ThemeName = 'light' | 'dark';

/** Every surface accent-coloured text may lie on in one theme. */
export function accentTextSurfaces(accent: Rgb, theme: ThemeName): Rgb[] {
  const plain = Object.values(SURFACES[theme]);
  const tinted = plain.flatMap((s) => ACCENT_TINTS[theme].map((t) => over(accent, t, s)));
  return [...plain, ...tinted];
}

export interface AccentColours {
  /** The chosen accent. */
  accent: string;
  /** The accent as a text colour in each theme. */
  textLight: string;
  textDark: string;
  /** A fill in the accent's colour, and the text colour it carries. */
  fill: string;
  onFill: string;
}

/**
 * A fill keeps the accent and carries white text when it reads; a light
 * accent (one near-black reads on at 7:1) carries near-black text; any other
 * is darkened just enough for white.
 */
function fillFor(accent: Rgb): { fill: Rgb; onFill: Rgb } {
  if (contrastRatio(WHITE, accent) >= MIN_TEXT_CONTRAST) return { fill: accent, onFill: WHITE };
  if (contrastRatio(ON_LIGHT_FILL, accent) >= 7) return { fill: accent, onFill: ON_LIGHT_FILL };
  return { fill: readableShade(accent, [WHITE], BLACK, MIN_TEXT_CONTRAST), onFill: WHITE };
}

export function accentColours(accentHex: string): AccentColours {
  const accent = parseHex(accentHex) ?? parseHex('#0a84ff')!;
  const { fill, onFill } = fillFor(accent);
  return {
    accent: toHex(accent),
    textLight: toHex(readableShade(accent, accentTextSurfaces(accent, 'light'), BLACK, MIN_TEXT_CONTRAST)),
    textDark: toHex(readableShade(accent, accentTextSurfaces(accent, 'dark'), WHITE, MIN_TEXT_CONTRAST)),
    fill: toHex(fill),
    onFill: toHex(onFill),
  };
}

/** The custom properties of the theme's colours; the style sheet picks the light or dark one by the root's class. */
export function themeColourProperties(accentHex: string): Record<string, string> {
  const c = accentColours(accentHex);
  return {
    '--accent': accentHex,
    '--accent-text-light': c.textLight,
    '--accent-text-dark': c.textDark,
    '--accent-fill': c.fill,
    '--accent-on': c.onFill,
    '--greentext-light': GREENTEXT.light,
    '--greentext-dark': GREENTEXT.dark,
  };
}
