// Build step: decodes icons/icon-256.png into a C++ constant of RGBA pixels.
//   node icon-pixels.mjs <png> <output .cpp>
import { readFileSync, writeFileSync } from 'node:fs';
import { decodeRgbaPng } from './png.mjs';

const [png, out] = process.argv.slice(2);
const { width, height, rgba } = decodeRgbaPng(readFileSync(png));
if (width !== 256 || height !== 256) throw new Error('the window icon must be 256x256');
const rows = [];
for (let i = 0; i < rgba.length; i += 32) rows.push(Array.from(rgba.subarray(i, i + 32)).join(','));
writeFileSync(out, `// Generated from icons/icon-256.png. Do not edit.
#include "app/window_icon.h"
namespace dw {
namespace { alignas(16) const unsigned char kPixels[${rgba.length}] = {
${rows.join(',\n')}
}; }
const WindowIcon& default_window_icon() {
  static const WindowIcon icon{kPixels, ${width}, ${height}};
  return icon;
}
}  // namespace dw
`);
