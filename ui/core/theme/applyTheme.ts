import { fontStackFor } from './fontStacks';
import { themeColourProperties } from './themeColors';
import { FONT_SCALE_RANGE, LINE_HEIGHT_RANGE, clampToRange } from './textRanges';

export const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)';

export interface ThemeInput {
  theme: string;
  accentHex: string;
  trueBlackMode: boolean;
  reduceMotion: boolean;
  fontScale: number;
  lineHeight: number;
  fontDesign: string;
}

export function systemPrefersDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(DARK_SCHEME_QUERY).matches;
}

/** Whether the page draws dark: "system" follows the operating system, any unknown value is light. */
export function isDarkTheme(theme: string): boolean {
  return theme === 'system' ? systemPrefersDark() : theme === 'dark';
}

export function applyDarkClass(root: HTMLElement, dark: boolean): void {
  root.classList.toggle('dark', dark);
  root.style.colorScheme = dark ? 'dark' : 'light';
}

/** Writes the theme's classes, custom property and inline styles on the root element. */
export function applyTheme(root: HTMLElement, input: ThemeInput): void {
  applyDarkClass(root, isDarkTheme(input.theme));
  root.classList.toggle('true-black', input.trueBlackMode);
  root.classList.toggle('reduce-motion', input.reduceMotion);
  for (const [name, value] of Object.entries(themeColourProperties(input.accentHex))) root.style.setProperty(name, value);
  root.style.fontSize = `${clampToRange(input.fontScale, FONT_SCALE_RANGE) * 16}px`;
  root.style.lineHeight = String(clampToRange(input.lineHeight, LINE_HEIGHT_RANGE));
  root.style.fontFamily = fontStackFor(input.fontDesign);
}
