// Memory at Home: the total proportional set size (PSS) of every process of
// our host (the UI process, its web and network processes) once Home has
// settled, against the smallest WebKitGTK host (bench/startup/baseline_host.c)
// showing a plain page of the same board list, under one Xvfb, in the same
// environment and with our web-view settings (BARE_LIKE_OURS), alternating
// rounds after one untimed round of each.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/memory/pss-home.mjs [--rounds N] [--pictures] [--react] [--fixture-proxy]
// --pictures gives each board of the plain page its picture as Home shows it
// (the thumbnail of the first opening post with a live file in the board's
// catalog, from the same image host, loaded lazily, in a grid of cards of
// Home's shape), so that the bare side also decodes and paints those pictures.
// --react adds a third side to the rounds: the bare host showing the same
// board list drawn by React alone (bench/memory/react-list-page.mjs), and
// prints it against the plain page and ours against it: the part of the gap
// that any page running React pays, and the part that is ours.
// Our host answers the page's proxy requests itself, as the product does
// (DW_BUILTIN_PROXY=1, at the product's pacing), so that its UI process holds
// the proxy's cache and transfers as the product's does; --fixture-proxy has
// it read the fixture's proxy instead, another process that is not counted.
// DW_TEST_BUILD names the test build (default build/test), DW_HOST_BINARY
// another build of the host; DW_FIXTURE_BASE_PORT the fixture's ports the
// build was made for. Our host runs without the automation driver, so
// nothing of the test harness is counted.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startFixture } from '../../tests/e2e/harness.mjs';
import { boardList } from '../../tests/fixtures/data/boards.mjs';
import { resolveConfig } from '../../tools/config/resolve.mjs';
import { BARE_LIKE_OURS, report, sampleRun } from './pss-lib.mjs';
import { writeReactListPage } from './react-list-page.mjs';

const repo = resolve(import.meta.dirname, '..', '..');
const build = resolve(repo, process.env.DW_TEST_BUILD || 'build/test');
const ourBinary = process.env.DW_HOST_BINARY || join(build, 'driftwell');
const rounds = Number(process.argv[process.argv.indexOf('--rounds') + 1]) || 5;
const withPictures = process.argv.includes('--pictures');
const withReact = process.argv.includes('--react');
const ourEnv = process.argv.includes('--fixture-proxy') ? {} : { DW_BUILTIN_PROXY: '1' };
// Home fetches its boards and previews, then sits idle: sampled after this.
const SETTLE_MS = Number(process.env.DW_BENCH_SETTLE_MS || 8000);

const work = mkdtempSync(join(tmpdir(), 'dw-bench-pss-'));
const baseline = join(work, 'baseline');
execFileSync('sh', ['-c', `cc -O2 -o '${baseline}' '${repo}/bench/startup/baseline_host.c' $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)`]);
// The plain page: Home's board list as bare text and links.
const plain = join(work, 'plain');
mkdirSync(plain);
const rows = boardList('4chan').map((b) => `<li><a href="/board/${b.board}">/${b.board}/</a> ${b.title}</li>`);
writeFileSync(join(plain, 'index.html'), `<!doctype html><meta charset="utf-8"><title>Boards</title><h1>Boards</h1><ul>${rows.join('')}</ul>`);

/** Each board's picture as Home finds it (see ui/data/cache/boardPreview.ts), from the fixture's 4chan hosts, or none. */
async function boardPicture(board) {
  const { fourchanApi, fourchanImage } = resolveConfig('demo').hosts;
  const response = await fetch(`${fourchanApi.origin}/${encodeURIComponent(board)}/catalog.json`);
  if (!response.ok) return null;
  const op = (await response.json()).flatMap((page) => page.threads ?? []).find((p) => p.tim && Number(p.filedeleted) !== 1);
  return op ? `${fourchanImage.origin}/${encodeURIComponent(board)}/${op.tim}s.jpg` : null;
}

/** The plain page as cards: each board's picture over its name, in a grid with Home's columns. */
async function writePicturePage() {
  const cards = await Promise.all(
    boardList('4chan').map(async (b) => {
      const src = await boardPicture(b.board);
      const img = src ? `<img loading="lazy" decoding="async" src="${src}" alt="">` : '<div></div>';
      return `<a href="/board/${b.board}">${img}<span>/${b.board}/ ${b.title}</span></a>`;
    }),
  );
  const columns = [[640, 3], [768, 4], [1024, 5], [1280, 6], [1536, 7]].map(([w, n]) => `@media (min-width:${w}px){main{grid-template-columns:repeat(${n},1fr)}}`);
  const style = `body{font:14px sans-serif;margin:24px}main{display:grid;gap:12px;grid-template-columns:repeat(2,1fr)}${columns.join('')}a{display:flex;flex-direction:column;border:1px solid #ccc;border-radius:12px;overflow:hidden}img,a>div{aspect-ratio:4/3;width:100%;object-fit:cover}span{padding:8px 10px;white-space:nowrap;overflow:hidden}`;
  writeFileSync(join(plain, 'index.html'), `<!doctype html><meta charset="utf-8"><title>Boards</title><style>${style}</style><h1>Boards</h1><main>${cards.join('')}</main>`);
}

/** Runs one side in a fresh home, samples once it has settled, then ends it. */
const sample = (name, command, args, env = {}) =>
  sampleRun(work, name, command, args, { settleMs: SETTLE_MS, uiName: command.split('/').pop(), env: { NO_AT_BRIDGE: '1', GTK_A11Y: 'none', ...env } });

const fixture = await startFixture();
try {
  if (withPictures) await writePicturePage();
  const reactPage = join(work, 'react');
  if (withReact) await writeReactListPage(reactPage, boardList('4chan'));
  const ours = [];
  const base = [];
  const react = [];
  const runOurs = async () => ours.push(await sample('ours', ourBinary, [], ourEnv));
  const runBase = async () => base.push(await sample('bare', baseline, [plain], BARE_LIKE_OURS));
  const runReact = async () => react.push(await sample('react', baseline, [reactPage], BARE_LIKE_OURS));
  const sides = withReact ? [runOurs, runBase, runReact] : [runOurs, runBase];
  // Untimed: the libraries, fonts and the fixture's answers are warm for every side.
  for (const run of sides) await run();
  ours.length = base.length = react.length = 0;
  for (let round = 0; round < rounds; round++) {
    for (const run of round % 2 === 0 ? sides : [...sides].reverse()) await run();
  }
  const proxy = ourEnv.DW_BUILTIN_PROXY ? 'with the built-in proxy' : 'reading the fixture proxy';
  report(`total PSS at Home, ours (${proxy}) vs the bare host showing a plain page of the boards${withPictures ? ' with their pictures' : ''}`, ours, base, 1.1);
  if (withReact) {
    report('the bare host: the board list drawn by React alone vs the plain page', react, base, null, ['react', 'plain']);
    report('ours vs the bare host showing the board list drawn by React alone', ours, react, null, ['ours', 'react']);
  }
} finally {
  await fixture.stop();
  rmSync(work, { recursive: true, force: true });
}
