import { useRef } from 'react';
import { mediaReferrerPolicy } from '../../data/api';

// A picture shown heavily blurred and enlarged by 10 %, drawn once into a
// small canvas that the page scales up. A CSS blur filter over each picture
// is worked out again whenever the picture is painted, which is on every
// scrolled frame: with compositing on, a screen of veiled previews scrolled
// about three times slower with the filter than without it. The picture
// itself stays in the page, unseen: it loads lazily, decodes asynchronously
// and reports a display error as any picture does.

// The canvas stands for the picture area at a sixth of its size or so (32 x 24
// cells for a card of 160 to 240 px), which the page scales up smoothly. The
// picture, enlarged by 10 % about the centre, is averaged down to half that
// and smoothed up to it, then blurred with a Gaussian kernel of 4.5 cells
// (about the 24 px of the look): one pass across, one down, each the sum of
// shifted copies weighted by the kernel (additive drawing, so no pixel needs
// to be read back). Outside the picture is transparent, so the edges fade
// into the area's background as they do under a blur filter.
const W = 32;
const H = 24;
const SIGMA = 4.5;
const TAPS = Array.from({ length: 17 }, (_, i) => i - 8);
const WEIGHTS = (() => {
  const raw = TAPS.map((x) => Math.exp(-(x * x) / (2 * SIGMA * SIGMA)));
  const sum = raw.reduce((a, b) => a + b, 0);
  return raw.map((w) => w / sum);
})();

/** The part of a w x h picture that covers an area of the given aspect, centred, as object-fit: cover takes it. */
export function coverCrop(w: number, h: number, aspect: number): [number, number, number, number] {
  if (w / h > aspect) {
    const cw = h * aspect;
    return [(w - cw) / 2, 0, cw, h];
  }
  const ch = w / aspect;
  return [0, (h - ch) / 2, w, ch];
}

function layer(w = W, h = H): [HTMLCanvasElement, CanvasRenderingContext2D | null] {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return [c, c.getContext('2d')];
}

/** Adds copies of `from` shifted along one axis, each weighted by the kernel. */
function convolve(to: CanvasRenderingContext2D, from: HTMLCanvasElement, across: boolean) {
  to.clearRect(0, 0, W, H);
  to.globalCompositeOperation = 'lighter';
  TAPS.forEach((d, i) => {
    to.globalAlpha = WEIGHTS[i];
    to.drawImage(from, across ? d : 0, across ? 0 : d);
  });
  to.globalAlpha = 1;
  to.globalCompositeOperation = 'source-over';
}

function drawBlurred(canvas: HTMLCanvasElement | null, picture: HTMLImageElement) {
  const ctx = canvas?.getContext('2d');
  if (!canvas || !ctx || !picture.naturalWidth || !picture.naturalHeight) return;
  const [half, halfCtx] = layer(W / 2, H / 2);
  const [smooth, smoothCtx] = layer();
  const [across, acrossCtx] = layer();
  if (!halfCtx || !smoothCtx || !acrossCtx) return;
  halfCtx.imageSmoothingQuality = 'high';
  halfCtx.drawImage(picture, ...coverCrop(picture.naturalWidth, picture.naturalHeight, W / H), -W * 0.025, -H * 0.025, W * 0.55, H * 0.55);
  smoothCtx.drawImage(half, 0, 0, W, H);
  convolve(acrossCtx, smooth, true);
  convolve(ctx, across, false);
}

export function BlurredPicture({ src, onError }: { src: string; onError: () => void }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  return (
    <>
      <img
        src={src}
        referrerPolicy={mediaReferrerPolicy(src)}
        alt=""
        loading="lazy"
        decoding="async"
        onError={onError}
        onLoad={(e) => drawBlurred(canvas.current, e.currentTarget)}
        className="invisible absolute inset-0 h-full w-full object-cover"
      />
      <canvas ref={canvas} data-testid="blurred-picture" aria-hidden="true" width={W} height={H} className="absolute inset-0 h-full w-full" />
    </>
  );
}
