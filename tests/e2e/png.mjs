// Reads the pixels of a PNG screenshot (8-bit RGB or RGBA, not interlaced),
// for tests that compare what the screen showed.
import { inflateSync } from 'node:zlib';

export function decodePng(buf) {
  let pos = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit, non-interlaced PNGs');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error(`PNG colour type ${body[9]}`);
    } else if (type === 'IDAT') data.push(body);
    else if (type === 'IEND') break;
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const px = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? px[y * stride + x - channels] : 0;
      const b = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      px[y * stride + x] = v & 0xff;
    }
  }
  return { width, height, channels, px };
}

/** The brightest channel value inside a rectangle of a decoded picture. */
export function brightest(img, { x, y, width, height }) {
  let max = 0;
  for (let j = Math.max(0, y); j < Math.min(img.height, y + height); j++)
    for (let i = Math.max(0, x); i < Math.min(img.width, x + width); i++)
      for (let k = 0; k < 3; k++) max = Math.max(max, img.px[(j * img.width + i) * img.channels + k]);
  return max;
}

/** How many pixels of a rectangle differ (by more than `tolerance` in a channel) between two pictures. */
export function differingPixels(a, b, { x, y, width, height }, tolerance = 8) {
  let n = 0;
  for (let j = y; j < y + height; j++)
    for (let i = x; i < x + width; i++) {
      const pa = (j * a.width + i) * a.channels, pb = (j * b.width + i) * b.channels;
      if ([0, 1, 2].some((k) => Math.abs(a.px[pa + k] - b.px[pb + k]) > tolerance)) n++;
    }
  return n;
}
