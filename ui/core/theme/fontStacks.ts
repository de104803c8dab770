export const fontStacks = {
  system: "'Avenir Next', 'SF Pro Text', 'Segoe UI Variable', 'Inter', 'Helvetica Neue', sans-serif",
  mono: "'JetBrains Mono', 'SF Mono', 'Fira Code', 'Cascadia Code', 'Consolas', monospace",
  serif: "'Iowan Old Style', Georgia, 'Times New Roman', 'Noto Serif', serif",
  rounded: "'SF Pro Rounded', 'Nunito Sans', 'Avenir Next Rounded', sans-serif",
} as const;

export function fontStackFor(design: string): string {
  return Object.hasOwn(fontStacks, design) ? fontStacks[design as keyof typeof fontStacks] : fontStacks.system;
}
