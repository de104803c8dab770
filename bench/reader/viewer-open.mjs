// A click on a post's thumbnail in the 3,000-post thread, to the viewer's picture shown,
// against a plain page opening the same kind of image in an overlay: a black
// layer with the thumbnail's picture (already loaded by the card) drawn at the
// full image's size, and the full image over it once it has arrived (put into
// an element made beforehand, as the viewer's layer is). Each
// opening takes a post of its own, so no full image is in the cache before
// its click; the sides alternate. Two times from the click, each taken in the
// task after the animation frame that drew it (so painted):
//  - picture: the first frame with a loaded picture in the layer (the goal:
//    within 100 ms);
//  - full: the first frame with the full image drawn.
// The first opening of the run (which loads the viewer's code) is printed on
// its own and left out of the medians.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/reader/viewer-open.mjs [--rounds N]
// DW_TEST_BUILD names the test build (default build/test).
import { readFileSync } from 'node:fs';
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { inPage, openIdlePage, roundsFrom, sleep, timedNavigation } from '../lib/host-page.mjs';

const ROUNDS = roundsFrom(12);
const THREAD = '/board/g/thread/100010000';
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// A thumbnail in view whose picture has loaded, of an image post not used before: its post number,
// thumbnail address and full address, and the posts with a file before and after it (whose full images
// the viewer preloads once it has shown this one).
async function pickThumbnail(session, used) {
  for (let tries = 0; tries < 40; tries++) {
    const found = await inPage(
      session,
      `(hook, used) => {
        const all = hook.thread.getState().posts;
        const posts = new Map(all.map((p) => [p.no, p]));
        const withFile = all.filter((p) => p.tim && p.ext).map((p) => p.no);
        for (const button of document.querySelectorAll('[id^=p] button[data-media-state=thumbnail]')) {
          const no = Number(button.closest('[id^=p]').id.slice(1));
          const post = posts.get(no);
          const img = button.querySelector('img');
          const r = button.getBoundingClientRect();
          if (!post || used.includes(no) || !img || !img.complete || !img.naturalWidth) continue;
          if (!['.jpg', '.png'].includes(post.ext) || r.top < 80 || r.bottom > innerHeight - 40 || r.width === 0) continue;
          const thumb = img.getAttribute('src');
          const at = withFile.indexOf(no);
          return { no, thumb, full: thumb.replace(/s\\.jpg$/, post.ext), neighbours: [withFile[at - 1], withFile[at + 1]].filter(Boolean) };
        }
        document.querySelector('[data-testid=thread-scroll]').scrollBy(0, 500);
        return null;
      }`,
      used,
    );
    if (found) return found;
    await sleep(500);
  }
  throw new Error('no unused thumbnail in view');
}

// One opening: "ours" clicks the card's thumbnail, "plain" builds the overlay. Milliseconds from the click.
function openOnce(session, which, pick) {
  return session.executeAsync(
    `const [which, pick] = arguments;
    const done = arguments[arguments.length - 1];
    const button = document.querySelector('#p' + pick.no + ' button[data-media-state=thumbnail]');
    const loaded = (img) => !!img && img.complete && img.naturalWidth > 0;
    let picture = null;
    let full = null;
    let ourPicture;
    let ourFull;
    // The plain overlay goes into an element of its own made beforehand: a layer put straight under the
    // body makes the engine restyle the whole page beneath it, a cost the viewer does not pay either.
    let host = document.getElementById('plain-overlay-host');
    if (!host) {
      host = document.createElement('div');
      host.id = 'plain-overlay-host';
      document.body.append(host);
      document.body.offsetHeight;
    }
    const t0 = performance.now();
    if (which === 'ours') {
      button.click();
      ourPicture = () => loaded(document.querySelector('[role=dialog] [data-testid=media-base]')) || ourFull();
      ourFull = () => {
        const img = document.querySelector('[role=dialog] [data-testid=media-full]');
        return loaded(img) && img.getAttribute('src') === pick.full;
      };
    } else {
      const layer = document.createElement('div');
      layer.dataset.plainOverlay = '';
      layer.style.cssText = 'position:fixed;inset:0;z-index:60;background:#000;display:flex;align-items:center;justify-content:center';
      const box = document.createElement('div');
      box.style.cssText = 'position:relative;width:90vw;height:85vh';
      const thumb = document.createElement('img');
      const big = document.createElement('img');
      for (const img of [thumb, big]) img.style.cssText = 'position:absolute;inset:0;width:100%;height:100%;object-fit:contain';
      thumb.src = pick.thumb;
      big.src = pick.full;
      box.append(thumb, big);
      layer.append(box);
      host.append(layer);
      ourPicture = () => loaded(thumb) || loaded(big);
      ourFull = () => loaded(big);
    }
    // Looked at in animation frames only, so a picture counts once a frame has drawn it.
    const check = () => {
      const now = performance.now();
      if (picture === null && ourPicture()) {
        picture = -1;
        setTimeout(() => { picture = performance.now() - t0; }, 0);
      }
      if (full === null && ourFull()) {
        full = -1;
        setTimeout(() => { full = performance.now() - t0; }, 0);
      }
      if (picture > 0 && full > 0) return done({ picture, full });
      if (now - t0 > 20000) return done({ error: 'never shown: ' + which + ' ' + pick.no });
      requestAnimationFrame(check);
    };
    requestAnimationFrame(check);`,
    which,
    pick,
  );
}

async function close(session, which) {
  if (which === 'ours') await session.execute('window.__DW_TEST_LIBRARY__.stores.mediaViewer.getState().closeMedia()');
  else await session.execute('document.querySelector("[data-plain-overlay]")?.remove()');
  await sleep(400);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (xs) => `${median(xs).toFixed(1)} (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;

const fixture = await startFixture();
const app = await launchApp({ home: homeWithSettings({ useTriPaneLayout: false }) });
try {
  const { session } = app;
  await openIdlePage(session);
  await timedNavigation(session, THREAD, '[id^=p] button[data-media-state=thumbnail] img');
  await sleep(1500);
  console.log(`click on a thumbnail → picture shown, ${ROUNDS} openings a side, alternating; load ${load()}`);
  const used = [];
  const run = async (which) => {
    const pick = await pickThumbnail(session, used);
    used.push(pick.no, ...pick.neighbours);
    const r = await openOnce(session, which, pick);
    if (r.error) throw new Error(r.error);
    await close(session, which);
    return r;
  };
  const first = await run('ours');
  console.log(`first opening (the viewer's code loaded then): picture ${first.picture.toFixed(1)} ms, full image ${first.full.toFixed(1)} ms`);
  await run('plain');
  const results = { ours: [], plain: [] };
  for (let i = 0; i < ROUNDS; i++) {
    for (const which of i % 2 ? ['plain', 'ours'] : ['ours', 'plain']) results[which].push(await run(which));
  }
  for (const which of ['ours', 'plain']) {
    const r = results[which];
    console.log(`  ${which === 'ours' ? 'viewer    ' : 'plain page'}: picture ${spread(r.map((x) => x.picture))} ms; full image ${spread(r.map((x) => x.full))} ms`);
  }
  const ratio = (key) => (median(results.ours.map((x) => x[key])) / median(results.plain.map((x) => x[key]))).toFixed(2);
  console.log(`ratio viewer/plain (medians): picture ${ratio('picture')}, full image ${ratio('full')} (goal: picture within 100 ms)`);
  console.log(`load at the end ${load()}`);
} finally {
  await app.close();
  await fixture.stop();
}
