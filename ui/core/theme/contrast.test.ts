// Every text colour of the reader against every background it is drawn on,
// in both themes and with each accent the settings offer: the Tailwind
// classes are resolved from Tailwind's own theme values, the custom
// properties from what the theme layer sets.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { accentColors } from '../settings/accentColors';
import { BLACK, WHITE, contrastRatio, over, parseHex, type Rgb } from './contrast';
import { MIN_TEXT_CONTRAST, SURFACES, accentTextSurfaces, themeColourProperties, type ThemeName } from './themeColors';
import { TONES, type TextTone } from './textTones';

const uiRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const tailwindTheme = readFileSync(join(uiRoot, 'node_modules', 'tailwindcss', 'theme.css'), 'utf8');

function oklchToRgb(l: number, c: number, hDeg: number): Rgb {
  const h = (hDeg * Math.PI) / 180;
  const a = c * Math.cos(h);
  const b = c * Math.sin(h);
  const l_ = (l + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m_ = (l - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s_ = (l - 0.0894841775 * a - 1.291485548 * b) ** 3;
  const lin = [
    4.0767416621 * l_ - 3.3077115913 * m_ + 0.2309699292 * s_,
    -1.2684380046 * l_ + 2.6097574011 * m_ - 0.3413193965 * s_,
    -0.0041960863 * l_ - 0.7034186147 * m_ + 1.707614701 * s_,
  ];
  const enc = (x: number) => {
    const v = Math.min(1, Math.max(0, x));
    return 255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * v ** (1 / 2.4) - 0.055);
  };
  return lin.map(enc) as unknown as Rgb;
}

function tailwindColour(name: string): Rgb {
  if (name === 'white') return WHITE;
  if (name === 'black') return BLACK;
  const m = new RegExp(`--color-${name}:\\s*oklch\\(([\\d.]+)% ([\\d.]+) ([\\d.]+)\\)`).exec(tailwindTheme);
  if (!m) throw new Error(`no Tailwind colour ${name}`);
  return oklchToRgb(Number(m[1]) / 100, Number(m[2]), Number(m[3]));
}

interface Paint {
  rgb: Rgb;
  alpha: number;
}

/** One colour utility's value ("zinc-500", "[var(--accent)]/10", "[#FF453A20]") in a theme. */
function paintOf(value: string, props: Record<string, string>, theme: ThemeName): Paint {
  const m = /^(\[[^\]]+\]|[a-z]+(?:-\d+)?)(?:\/(\d+))?$/.exec(value);
  if (!m) throw new Error(`cannot read colour ${value}`);
  let alpha = m[2] ? Number(m[2]) / 100 : 1;
  const body = m[1];
  if (!body.startsWith('[')) return { rgb: tailwindColour(body), alpha };
  const inner = body.slice(1, -1);
  const v = /^var\((--[\w-]+)\)$/.exec(inner);
  let hex = inner;
  if (v) hex = props[`${v[1]}-${theme}`] ?? props[v[1]];
  if (!hex) throw new Error(`no value for ${inner}`);
  if (/^#[0-9a-f]{8}$/i.test(hex)) {
    alpha *= parseInt(hex.slice(7), 16) / 255;
    hex = hex.slice(0, 7);
  }
  const rgb = parseHex(hex);
  if (!rgb) throw new Error(`not a colour: ${hex}`);
  return { rgb, alpha };
}

/** The value of a utility ("text", "bg") for a theme: the dark override in the dark theme, else the plain one. */
function utility(classes: string, kind: 'text' | 'bg', theme: ThemeName): string | undefined {
  const tokens = classes.split(/\s+/);
  const pick = (prefix: string) => tokens.find((t) => t.startsWith(prefix))?.slice(prefix.length);
  return (theme === 'dark' ? pick(`dark:${kind}-`) : undefined) ?? pick(`${kind}-`);
}

const accents = Object.entries(accentColors).map(([key, a]) => ({ key, hex: a.hex }));
const themes: ThemeName[] = ['light', 'dark'];
const cases = accents.flatMap((a) => themes.flatMap((theme) => Object.entries(TONES).map(([name, t]) => ({ accent: a.key, hex: a.hex, theme, name, tone: t as TextTone }))));

describe('text contrast', () => {
  it.each(cases)('$name on its backgrounds, $theme theme, accent $accent', ({ hex, theme, tone }) => {
    const props = themeColourProperties(hex);
    const accent = parseHex(hex)!;
    const text = paintOf(utility(tone.text, 'text', theme)!, props, theme);
    const bgValue = tone.bg ? utility(tone.bg, 'bg', theme) : undefined;
    // Text on a surface may meet the accent's tint there (chips, the frame's glow); a tone with a
    // background of its own is drawn on the plain surfaces.
    const backgrounds = bgValue
      ? Object.values(SURFACES[theme]).map((s) => {
          const bg = paintOf(bgValue, props, theme);
          return over(bg.rgb, bg.alpha, s);
        })
      : accentTextSurfaces(accent, theme);
    const min = tone.min ?? MIN_TEXT_CONTRAST;
    const worst = Math.min(...backgrounds.map((b) => contrastRatio(over(text.rgb, text.alpha, b), b)));
    expect(worst).toBeGreaterThanOrEqual(min);
  });

  it('reads the values the way the cases rely on', () => {
    // The figures from the field: the boards' green on white, and the default blue.
    expect(contrastRatio(parseHex('#34C759')!, WHITE)).toBeCloseTo(2.22, 2);
    expect(contrastRatio(parseHex('#0a84ff')!, WHITE)).toBeCloseTo(3.65, 2);
    expect(contrastRatio(tailwindColour('green-600'), WHITE)).toBeCloseTo(3.22, 1);
  });
});

// The reader's components take their text colours from the tone table only:
// a colour class written into one of them escapes the table above.
const READER_FILES = [
  'reader/post/PostCard.tsx',
  'reader/post/ReplyTree.tsx',
  'reader/comment/CommentContent.tsx',
  'reader/comment/CommentTable.tsx',
  'reader/comment/QuoteLinkButton.tsx',
  'reader/comment/RichLinkChip.tsx',
  'reader/comment/YouTubeCard.tsx',
  'reader/thread/ThreadHeader.tsx',
  'reader/thread/ThreadView.tsx',
  'reader/thread/ThreadRows.tsx',
];
const COLOUR_CLASS = /(?:^|[\s'"`])((?:[a-z-]+:)*text-(?:white|black|[a-z]+-\d{2,3}(?:\/\d+)?|\[(?:#|var\()[^\]]*\](?:\/\d+)?))(?=[\s'"`]|$)/g;

describe('reader text colours', () => {
  it.each(READER_FILES)('%s writes no text colour of its own', (file) => {
    const source = readFileSync(join(uiRoot, file), 'utf8');
    expect([...source.matchAll(COLOUR_CLASS)].map((m) => m[1])).toEqual([]);
  });
});
