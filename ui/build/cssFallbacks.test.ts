import { describe, expect, it } from 'vitest';
import { withoutPropertiesFallback } from './cssFallbacks';

const FALLBACK =
  '@layer properties{@supports (((-webkit-hyphens:none)) and (not (margin-trim:block))) or ((-moz-orient:inline) and (not (color:rgb(from red r g b)))){*,:before,:after,::backdrop{--tw-translate-x:0;--tw-ring-shadow:0 0 #0000}}}';

describe('withoutPropertiesFallback', () => {
  it.each([
    ['drops the block and keeps what stands around it', `@layer theme{:root{--c:red}}${FALLBACK}.a{color:red}@property --tw-translate-x{syntax:"*";inherits:false;initial-value:0}`, '@layer theme{:root{--c:red}}.a{color:red}@property --tw-translate-x{syntax:"*";inherits:false;initial-value:0}'],
    ['leaves a sheet without it alone', '.a{color:red}@layer utilities{.b{color:blue}}', '.a{color:red}@layer utilities{.b{color:blue}}'],
    ['leaves an unclosed block alone', '.a{}@layer properties{@supports (x){*{--a:0}}', '.a{}@layer properties{@supports (x){*{--a:0}}'],
  ])('%s', (_name, css, expected) => {
    expect(withoutPropertiesFallback(css)).toBe(expected);
  });
});
