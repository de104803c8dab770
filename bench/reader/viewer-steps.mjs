// The media viewer in the real host (test build, Xvfb), against the fixture's
// image host:
//  - stepping: 100 images, the time from a step to its full image shown
//    (loaded and drawn), against a plain page of the same host showing the
//    same kind of images one after the other in a bare <img>; each side gets
//    its own images, so neither reads the other's cache. Prints the medians
//    and their ratio (the viewer's overhead);
//  - memory: the web process's resident size after 500 steps through distinct
//    images against after 10 (the viewer's caches are bounded: about 1).
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/reader/viewer-steps.mjs
// DW_TEST_BUILD names the test build (default build/test); DW_FIXTURE_BASE_PORT
// the fixture's ports the build was made for.
import { readdirSync, readFileSync } from 'node:fs';
import { launchApp, makeHome, runInPage, startFixture } from '../../tests/e2e/harness.mjs';

const STEPS = Number(process.env.DW_BENCH_STEPS || 100);
const LONG = 500;
const SHORT = 10;
// Steps per page script: one may run for 30 s at most.
const CHUNK = 20;
const imageHost = `http://127.0.0.1:${Number(process.env.DW_FIXTURE_BASE_PORT || 28100) + 2}`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Distinct fixture images: every run takes its own range of file ids.
const urls = (from, count) => Array.from({ length: count }, (_, i) => `${imageHost}/g/${1710000000000 + from + i}.jpg`);

const inPage = (session, body, arg) => runInPage(session, ['__DW_TEST_LIBRARY__.stores'], body, arg);

// Helpers defined in the page: a fine-grained yield (no timer clamping), a wait
// for a condition, and a wait for the next painted frame.
const PAGE_HELPERS = `
  const channel = new MessageChannel();
  const queue = [];
  channel.port1.onmessage = () => queue.shift()?.();
  const tick = () => new Promise((r) => { queue.push(r); channel.port2.postMessage(0); });
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const until = async (cond, what) => {
    const end = performance.now() + 20000;
    while (!cond()) {
      if (performance.now() > end) throw new Error('timed out waiting for ' + what);
      await tick();
    }
  };
`;

// Steps the viewer through the list from `from` to `to` (exclusive), each step
// timed until its full image has loaded and a frame was drawn with it.
const viewerSteps = `async (s, { list, from, to }) => {
  ${PAGE_HELPERS}
  const store = s.mediaViewer.getState();
  if (from === 0) {
    store.openMedia(list.map((url, i) => ({
      url, thumbnailUrl: url.replace(/\\.jpg$/, 's.jpg'), type: 'image',
      post: { no: i + 1, resto: 100, ext: '.jpg', time: 1700000000 }, boardId: 'g', filename: 'bench' + i, width: 800, height: 600,
    })), 0);
  }
  const shown = (url) => {
    const img = document.querySelector('[data-testid=media-full]');
    return !!img && img.getAttribute('src') === url && img.complete && img.naturalWidth > 0 &&
      document.querySelector('[data-testid=media-quality]')?.textContent === 'HD ready';
  };
  const times = [];
  for (let i = from; i < to; i++) {
    const t0 = performance.now();
    if (i > 0) s.mediaViewer.getState().goTo(i);
    await until(() => shown(list[i]), 'image ' + i);
    await frame();
    times.push(performance.now() - t0);
  }
  return times;
}`;

// The same images in a plain page of the host: one bare image element whose
// source changes, timed until it has loaded and a frame was drawn with it.
const plainSteps = `async (s, { list }) => {
  ${PAGE_HELPERS}
  s.mediaViewer.getState().closeMedia();
  const layer = document.createElement('div');
  layer.style.cssText = 'position:fixed;inset:0;z-index:60;background:#000;display:flex;align-items:center;justify-content:center';
  const img = document.createElement('img');
  img.style.cssText = 'max-width:90vw;max-height:85vh;object-fit:contain';
  layer.appendChild(img);
  document.body.appendChild(layer);
  const times = [];
  for (const url of list) {
    const t0 = performance.now();
    img.src = url;
    await until(() => img.complete && img.naturalWidth > 0, url);
    await frame();
    times.push(performance.now() - t0);
  }
  layer.remove();
  return times;
}`;

// The resident size (KiB) of the web processes of the app run under `home`.
function webProcessRss(home) {
  let total = 0;
  let found = 0;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readFileSync(`/proc/${entry}/comm`, 'utf8').trim() !== 'WebKitWebProces') continue;
      if (!readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) continue;
      const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${entry}/status`, 'utf8'));
      if (m) {
        total += Number(m[1]);
        found++;
      }
    } catch {}
  }
  if (!found) throw new Error('no web process of the app found');
  return total;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

const fixture = await startFixture();
try {
  // Stepping: two rounds, the sides alternating, each on images of its own.
  {
    const home = makeHome('dw-bench-viewer-');
    const app = await launchApp({ home });
    try {
      const viewer = [];
      const plain = [];
      for (let round = 0; round < 2; round++) {
        const a = urls(round * 2000, STEPS);
        const b = urls(round * 2000 + 1000, STEPS);
        const runViewer = async () => {
          for (let from = 0; from < STEPS; from += CHUNK)
            viewer.push(...(await inPage(app.session, viewerSteps, { list: a, from, to: Math.min(STEPS, from + CHUNK) })));
        };
        const runPlain = async () => {
          for (let from = 0; from < STEPS; from += CHUNK) plain.push(...(await inPage(app.session, plainSteps, { list: b.slice(from, from + CHUNK) })));
        };
        if (round % 2 === 0) {
          await runViewer();
          await runPlain();
        } else {
          await runPlain();
          await runViewer();
        }
        await inPage(app.session, '(s) => s.mediaViewer.getState().closeMedia()');
      }
      const v = median(viewer);
      const p = median(plain);
      console.log(`step to full image shown, ${STEPS} images x 2 rounds: viewer median ${v.toFixed(1)} ms, plain page ${p.toFixed(1)} ms`);
      console.log(`ratio viewer/plain: ${(v / p).toFixed(2)}`);
    } finally {
      await app.close();
    }
  }
  // Memory: one list of distinct images, resident size after 10 and 500 steps.
  {
    const home = makeHome('dw-bench-viewer-mem-');
    const app = await launchApp({ home });
    try {
      const list = urls(10000, LONG);
      await inPage(app.session, viewerSteps, { list, from: 0, to: SHORT });
      await sleep(2000);
      const short = webProcessRss(home);
      for (let from = SHORT; from < LONG; from += CHUNK) {
        await inPage(app.session, viewerSteps, { list, from, to: Math.min(LONG, from + CHUNK) });
      }
      await sleep(2000);
      const long = webProcessRss(home);
      console.log(`web process resident size: after ${SHORT} steps ${(short / 1024).toFixed(1)} MiB, after ${LONG} steps ${(long / 1024).toFixed(1)} MiB`);
      console.log(`ratio ${LONG}/${SHORT} steps: ${(long / short).toFixed(2)}`);
    } finally {
      await app.close();
    }
  }
} finally {
  await fixture.stop();
}
