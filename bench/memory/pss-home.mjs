// Memory at Home: the total proportional set size (PSS) of every process of
// our host (the UI process, its web and network processes) once Home has
// settled, against the smallest WebKitGTK host (bench/startup/baseline_host.c)
// showing a plain page of the same board list, under one Xvfb, in the same
// environment and with our web-view settings (BARE_LIKE_OURS), alternating
// rounds after one untimed round of each.
//
//   xvfb-run -a -s "-screen 0 1400x900x24" node bench/memory/pss-home.mjs [--rounds N]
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
import { BARE_LIKE_OURS, report, sampleRun } from './pss-lib.mjs';

const repo = resolve(import.meta.dirname, '..', '..');
const build = resolve(repo, process.env.DW_TEST_BUILD || 'build/test');
const ourBinary = process.env.DW_HOST_BINARY || join(build, 'driftwell');
const rounds = Number(process.argv[process.argv.indexOf('--rounds') + 1]) || 5;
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

/** Runs one side in a fresh home, samples once it has settled, then ends it. */
const sample = (name, command, args, env = {}) =>
  sampleRun(work, name, command, args, { settleMs: SETTLE_MS, uiName: command.split('/').pop(), env: { NO_AT_BRIDGE: '1', GTK_A11Y: 'none', ...env } });

const fixture = await startFixture();
try {
  const ours = [];
  const base = [];
  const runOurs = async () => ours.push(await sample('ours', ourBinary, []));
  const runBase = async () => base.push(await sample('bare', baseline, [plain], BARE_LIKE_OURS));
  // Untimed: the libraries, fonts and the fixture's answers are warm for both.
  await runOurs();
  await runBase();
  ours.length = base.length = 0;
  for (let round = 0; round < rounds; round++) {
    if (round % 2 === 0) {
      await runOurs();
      await runBase();
    } else {
      await runBase();
      await runOurs();
    }
  }
  report('total PSS at Home, ours vs the bare host showing a plain page of the boards', ours, base, 1.1);
} finally {
  await fixture.stop();
  rmSync(work, { recursive: true, force: true });
}
