// Draws the Driftwell icon (a rounded tile with three drifting waves) at any
// size. Writes icons/icon-256.png and ui/public/app-icon.png (64x64, the
// page's icon: shown at up to 48 CSS pixels, so sharp at twice that scale for
// the smaller uses; its rows are stored uncompressed for the embedder's Brotli).
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { encodePng } from './png.mjs';
import { repoRoot } from '../config/resolve.mjs';

export function drawIcon(size) {
  const px = new Uint8Array(size * size * 4);
  const ss = 4; // supersampling per axis
  const r = size * 0.22;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let acc = [0, 0, 0, 0];
      for (let sy = 0; sy < ss; sy++) {
        for (let sx = 0; sx < ss; sx++) {
          const u = (x + (sx + 0.5) / ss) / size, v = (y + (sy + 0.5) / ss) / size;
          const X = u * size, Y = v * size;
          // rounded square mask
          const dx = Math.max(r - X, 0, X - (size - r)), dy = Math.max(r - Y, 0, Y - (size - r));
          if (dx * dx + dy * dy > r * r) continue;
          // background: deep teal to indigo
          let col = [18 + 30 * v, 62 + 40 * (1 - v), 92 + 60 * u];
          // three waves
          for (let i = 0; i < 3; i++) {
            const cy = 0.36 + i * 0.16;
            const wave = cy + 0.05 * Math.sin((u * 2.2 + i * 0.45) * Math.PI * 2);
            const d = Math.abs(v - wave);
            const w = 0.035 - i * 0.006;
            if (d < w) {
              const t = i / 2;
              col = [240 - 40 * t, 200 + 30 * t, 120 + 110 * t];
            }
          }
          acc[0] += col[0]; acc[1] += col[1]; acc[2] += col[2]; acc[3] += 255;
        }
      }
      const n = ss * ss, o = (y * size + x) * 4, a = acc[3] / n;
      if (a > 0) {
        const cov = acc[3] / 255;
        px[o] = Math.round(acc[0] / cov); px[o + 1] = Math.round(acc[1] / cov); px[o + 2] = Math.round(acc[2] / cov);
      }
      px[o + 3] = Math.round(a);
    }
  }
  return px;
}

if (process.argv[1] && process.argv[1].endsWith('draw-icon.mjs')) {
  writeFileSync(join(repoRoot, 'icons', 'icon-256.png'), encodePng(256, 256, drawIcon(256)));
  writeFileSync(join(repoRoot, 'ui', 'public', 'app-icon.png'), encodePng(64, 64, drawIcon(64), 4, { level: 0 }));
}
