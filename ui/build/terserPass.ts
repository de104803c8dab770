// A second minifying pass over every emitted script, after the bundler's own:
// terser's compressor, run to three passes, finds what the first left (joined
// conditions, inlined constants, shorter returns), some 2 kB of the page's
// Brotli bytes. It runs on the finished files, so the names of the files (the
// hashes of the first pass's output) stay as the bundler wrote them.
import { minify } from 'terser';
import type { Plugin } from 'vite';

export const terserOptions = { module: true, ecma: 2020, compress: { passes: 3 }, mangle: true, format: { comments: false, ascii_only: true } } as const;

export function terserPass(): Plugin {
  return {
    name: 'driftwell-terser-pass',
    apply: 'build',
    async generateBundle(_options, bundle) {
      for (const item of Object.values(bundle)) {
        if (item.type !== 'chunk') continue;
        const result = await minify(item.code, terserOptions);
        if (result.code === undefined) this.error(`terser gave nothing for ${item.fileName}`);
        item.code = result.code;
      }
    },
  };
}
