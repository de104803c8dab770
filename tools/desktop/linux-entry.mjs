// Build step: the Linux equivalents of the bundle's icon files and the
// desktop entry, from the same source image and the identity in config/.
//   node linux-entry.mjs <source png> <executable name> <output folder>
// Writes <out>/<identifier>.desktop and <out>/hicolor/<n>x<n>/apps/<identifier>.png,
// one size per PNG of the bundle's icon list (a "@2x" file counts double).
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { decodeRgbaPng, encodePng } from '../icons/png.mjs';
import { repoRoot } from '../config/resolve.mjs';

/** Pixel sizes named by the bundle's PNG icons, without repeats, smallest first. */
export function iconSizes(bundleIcons) {
  const sizes = new Set();
  for (const name of bundleIcons) {
    const m = /(\d+)x(\d+)(?:@(\d+)x)?\.png$/.exec(name);
    if (!m || m[1] !== m[2]) continue;
    sizes.add(Number(m[1]) * Number(m[3] ?? 1));
  }
  return [...sizes].sort((a, b) => a - b);
}

/** Box-filters a square RGBA image down by a whole factor, averaging with alpha weights. */
export function downscale(rgba, size, target) {
  if (size % target !== 0) throw new Error(`cannot scale ${size}px to ${target}px by a whole factor`);
  const f = size / target;
  const out = new Uint8Array(target * target * 4);
  for (let y = 0; y < target; y++) {
    for (let x = 0; x < target; x++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < f; sy++) {
        for (let sx = 0; sx < f; sx++) {
          const i = ((y * f + sy) * size + (x * f + sx)) * 4;
          const w = rgba[i + 3];
          r += rgba[i] * w; g += rgba[i + 1] * w; b += rgba[i + 2] * w; a += w;
        }
      }
      const o = (y * target + x) * 4;
      if (a > 0) {
        out[o] = Math.round(r / a); out[o + 1] = Math.round(g / a); out[o + 2] = Math.round(b / a);
      }
      out[o + 3] = Math.round(a / (f * f));
    }
  }
  return out;
}

/** The desktop entry's text for the app's identity. */
export function desktopEntry(identity, executable) {
  const lines = [
    '[Desktop Entry]',
    'Type=Application',
    `Name=${identity.productName}`,
    'GenericName=Imageboard Reader',
    `Comment=${identity.description}`,
    `Exec=${executable}`,
    `TryExec=${executable}`,
    `Icon=${identity.identifier}`,
    'Terminal=false',
    'Categories=Network;News;',
    'Keywords=imageboard;4chan;catalog;thread;reader;',
    'StartupNotify=true',
    `StartupWMClass=${executable}`,
  ];
  return `${lines.join('\n')}\n`;
}

if (process.argv[1] && process.argv[1].endsWith('linux-entry.mjs')) {
  const [sourcePng, executable, outDir] = process.argv.slice(2);
  const app = JSON.parse(readFileSync(join(repoRoot, 'config', 'app.json'), 'utf8'));
  const { width, height, rgba } = decodeRgbaPng(readFileSync(sourcePng));
  if (width !== height) throw new Error('the source icon must be square');
  for (const size of iconSizes(app.bundleIcons)) {
    if (size > width) throw new Error(`the source icon (${width}px) is smaller than ${size}px`);
    const dir = join(outDir, 'hicolor', `${size}x${size}`, 'apps');
    mkdirSync(dir, { recursive: true });
    const pixels = size === width ? rgba : downscale(rgba, width, size);
    writeFileSync(join(dir, `${app.identity.identifier}.png`), encodePng(size, size, pixels));
  }
  writeFileSync(join(outDir, `${app.identity.identifier}.desktop`), desktopEntry(app.identity, executable));
}
