// Memory with the 3,000-post thread open at its middle: the total PSS of every
// process of our host (UI, web and network processes; the automation driver
// that opens the thread is not counted) once the thread page has settled
// there, against the smallest WebKitGTK host (bench/startup/baseline_host.c)
// showing the same posts as a static page (name, date, number, thumbnail and
// comment text of each post) at the same post, under one Xvfb, in the same
// environment and with our web-view settings (BARE_LIKE_OURS), alternating
// rounds after one untimed round of each. The thread
// opens from Home by an in-page navigation, as a link would, in the
// single-pane layout.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/memory/pss-thread.mjs [--rounds N]
// DW_TEST_BUILD names the test build (default build/test), DW_HOST_BINARY
// another build of the host; DW_FIXTURE_BASE_PORT the fixture's ports the
// build was made for.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { homeWithSettings, launchApp, startFixture } from '../../tests/e2e/harness.mjs';
import { escapeHtml, plainText } from '../../tests/fixtures/data/comments.mjs';
import { inPage, timedNavigation } from '../lib/host-page.mjs';
import { BARE_LIKE_OURS, report, samplePss, sampleRun, sleep } from './pss-lib.mjs';

const repo = resolve(import.meta.dirname, '..', '..');
const build = resolve(repo, process.env.DW_TEST_BUILD || 'build/test');
const ourBinary = process.env.DW_HOST_BINARY || join(build, 'driftwell');
const rounds = Number(process.argv[process.argv.indexOf('--rounds') + 1]) || 5;
const SETTLE_MS = Number(process.env.DW_BENCH_SETTLE_MS || 8000);
const BOARD = 'g';
const THREAD = 100010000;
// The same environment for both hosts: what a desktop session gives, no
// overrides of the web view's compositing (the end-to-end harness sets some).
const ENV = { NO_AT_BRIDGE: '1', GTK_A11Y: 'none', WEBKIT_DISABLE_COMPOSITING_MODE: undefined, LIBGL_ALWAYS_SOFTWARE: undefined };

const work = mkdtempSync(join(tmpdir(), 'dw-bench-pss-thread-'));
const baseline = join(work, 'baseline');
execFileSync('sh', ['-c', `cc -O2 -o '${baseline}' '${repo}/bench/startup/baseline_host.c' $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)`]);
const plain = join(work, 'plain');
mkdirSync(plain);

/** Thumbnails painted inside the window: { shown, loaded }. */
const picturesInWindow = `const imgs = [...document.images].filter((i) => {
    const r = i.getBoundingClientRect();
    return r.bottom > 0 && r.top < innerHeight && r.width > 0;
  });
  return { shown: imgs.length, loaded: imgs.filter((i) => i.complete && i.naturalWidth > 0).length };`;

/**
 * Our host: Home, then the thread by an in-page navigation, scrolled to its
 * middle post; sampled once settled. Returns the sample, the middle post's
 * number, the thread's posts and a thumbnail address seen in the window.
 */
async function runOurs() {
  const app = await launchApp({ home: homeWithSettings({ useTriPaneLayout: false }), binary: ourBinary, env: ENV });
  try {
    const { session } = app;
    await session.waitFor('return !!document.querySelector("a[href^=\\"/board/\\"]")', { timeout: 30000 });
    await sleep(2000);
    await timedNavigation(session, `/board/${BOARD}/thread/${THREAD}`, '[data-testid=thread-rows] [data-post-no]');
    const posts = await inPage(session, `(hook) => hook.thread.getState().posts.map((p) => ({ no: p.no, name: p.name, now: p.now, com: p.com, sub: p.sub, tim: p.tim, tn_w: p.tn_w, tn_h: p.tn_h }))`);
    const middle = posts[Math.floor(posts.length / 2)].no;
    // The list is virtual: its height is known better once rows near the middle are measured.
    for (let i = 0; i < 4; i++) {
      await session.execute(`const s = document.querySelector('[data-testid=thread-scroll]'); s.scrollTop = (s.scrollHeight - s.clientHeight) / 2; return true`);
      await sleep(600);
    }
    await sleep(SETTLE_MS);
    const shown = await session.execute(`const rows = [...document.querySelectorAll('[data-testid=thread-rows] [data-post-no]')].filter((r) => { const b = r.getBoundingClientRect(); return b.bottom > 0 && b.top < innerHeight; }).map((r) => Number(r.dataset.postNo)); return rows;`);
    const pictures = await session.execute(picturesInWindow);
    const thumb = await session.execute(`const i = [...document.images].find((i) => /s\\.jpg$/.test(i.src)); return i ? i.src : null;`);
    return { sample: await samplePss(app.home, ourBinary.split('/').pop()), middle, posts, shown, pictures, thumb };
  } finally {
    await app.close();
    await sleep(500);
  }
}

/** The static page of the posts, each with its thumbnail as the thread shows it. */
function writePlainPage(posts, thumb, middle) {
  const base = thumb ? thumb.replace(/\/[^/]+\/[^/]+s\.jpg$/, '') : null;
  const items = posts.map((p) => {
    const img = base && p.tim ? `<img loading="lazy" src="${base}/${BOARD}/${p.tim}s.jpg" width="${p.tn_w || 125}" height="${p.tn_h || 125}" alt="">` : '';
    const sub = p.sub ? `<b>${escapeHtml(plainText(p.sub))}</b> ` : '';
    const text = escapeHtml(plainText(p.com || '')).replace(/\n/g, '<br>');
    return `<article id="p${p.no}"><p>${sub}<b>${escapeHtml(p.name || 'Anonymous')}</b> ${escapeHtml(p.now || '')} No.${p.no}</p>${img}<p>${text}</p></article>`;
  });
  const style = 'body{font:14px sans-serif;margin:0 16px}article{border-bottom:1px solid #ccc;padding:8px 0;overflow:hidden}img{float:left;margin-right:12px}';
  // Once laid out, the page scrolls to the middle post.
  const script = `<script>addEventListener('load', () => document.getElementById('p${middle}').scrollIntoView())</script>`;
  writeFileSync(join(plain, 'index.html'), `<!doctype html><meta charset="utf-8"><title>Thread</title><style>${style}</style>${script}${items.join('')}`);
}

/** The bare host on the static page (which scrolls itself to the middle post), sampled once settled. */
const runBare = () =>
  sampleRun(work, 'bare', baseline, [plain], {
    settleMs: SETTLE_MS + 4000,
    uiName: 'baseline',
    env: { ...Object.fromEntries(Object.entries(ENV).filter(([, v]) => v !== undefined)), ...BARE_LIKE_OURS },
  });

const fixture = await startFixture();
try {
  // Untimed: the libraries, fonts and the fixture's thread are warm for both; the posts for the static page.
  const first = await runOurs();
  writePlainPage(first.posts, first.thumb, first.middle);
  await runBare();
  console.log(`thread ${BOARD}/${THREAD}: ${first.posts.length} posts, middle post ${first.middle}; our window shows posts ${first.shown[0]}–${first.shown.at(-1)} with ${first.pictures.loaded} of ${first.pictures.shown} pictures loaded`);
  const ours = [];
  const base = [];
  for (let round = 0; round < rounds; round++) {
    if (round % 2 === 0) {
      ours.push((await runOurs()).sample);
      base.push(await runBare());
    } else {
      base.push(await runBare());
      ours.push((await runOurs()).sample);
    }
  }
  report('total PSS with the 3,000-post thread open at its middle, ours vs the bare host showing its posts as a static page', ours, base, 1.25);
} finally {
  await fixture.stop();
  rmSync(work, { recursive: true, force: true });
}
