// Tailwind writes, ahead of its utilities, a block of defaults for its own
// custom properties (`@layer properties { @supports (...) { ... } }`) for
// engines that cannot register properties with `@property`. Its condition
// picks out older WebKit and Firefox releases; the web views the page runs in
// register properties (the same sheet's `@property` rules), so the block is
// never applied there and the build leaves it out.
import type { Plugin } from 'vite';

const BLOCK_START = '@layer properties{@supports ';

/** `css` without Tailwind's properties fallback block; unchanged when it has none or when the block does not close. */
export function withoutPropertiesFallback(css: string): string {
  const start = css.indexOf(BLOCK_START);
  if (start < 0) return css;
  let depth = 0;
  for (let i = start; i < css.length; i++) {
    const c = css[i];
    if (c === '{') depth++;
    else if (c === '}' && --depth === 0) return css.slice(0, start) + css.slice(i + 1);
  }
  return css;
}

export function cssFallbacks(): Plugin {
  return {
    name: 'driftwell-css-fallbacks',
    apply: 'build',
    generateBundle(_options, bundle) {
      for (const item of Object.values(bundle)) {
        if (item.type === 'asset' && item.fileName.endsWith('.css') && typeof item.source === 'string') {
          item.source = withoutPropertiesFallback(item.source);
        }
      }
    },
  };
}
