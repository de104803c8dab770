// What big thread snapshots cost every other write: the time of one small,
// unrelated store save (a history entry) from the page's call until the new
// store file is on disk, with 25 snapshots of 3,000 posts in the snapshot
// store, against the same save with the snapshot store empty. Runs the test
// build of the host under Xvfb (xvfb-run -a node bench/library/snapshot-store-cost.mjs).
import { existsSync, statSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { launchApp, makeHome, runInPage, startFixture, storeFile } from '../../tests/e2e/harness.mjs';

const ROUNDS = Number(process.env.DW_BENCH_ROUNDS || 15);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const inPage = (session, body) => runInPage(session, ['__DW_TEST__.stores', '__DW_TEST_LIBRARY__.stores'], body);

const mtime = (file) => {
  try {
    return statSync(file).mtimeMs;
  } catch {
    return 0;
  }
};

async function waitForWrite(file, before, timeout = 30_000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (mtime(file) !== before) return Date.now();
    await sleep(2);
  }
  throw new Error('the store file was never written');
}

async function settle(file) {
  // Waits until no save has happened for 1.5 s.
  let last = mtime(file);
  let quietSince = Date.now();
  while (Date.now() - quietSince < 1500) {
    await sleep(100);
    const now = mtime(file);
    if (now !== last) {
      last = now;
      quietSince = Date.now();
    }
  }
}

async function measure(session, file, label) {
  const times = [];
  for (let i = 0; i < ROUNDS; i++) {
    await settle(file);
    const before = mtime(file);
    const t0 = await inPage(session, `async (s) => {
      const t0 = Date.now();
      s.history.getState().addEntry({ id: 'bench/${label}${i}', boardId: 'bench', threadNo: ${i + 1}, lastPostNo: 1, totalPosts: 1,
        timestamp: Date.now(), title: 'bench', lastReadPostNo: 1 });
      return t0;
    }`);
    times.push((await waitForWrite(file, before)) - t0);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const fixture = await startFixture();
const home = makeHome('dw-bench-snapshots-');
const app = await launchApp({ home });
try {
  const file = storeFile(home);
  const { session } = app;
  const empty = await measure(session, file, 'empty');
  const size0 = statSync(file).size;
  await inPage(session, `async (s, lib) => {
    for (let t = 0; t < 25; t++) {
      const no = 500000 + t * 10000;
      const posts = Array.from({ length: 3000 }, (_, i) => ({
        no: no + i, resto: i === 0 ? 0 : no, name: 'Anonymous', time: 1700000000 + i, id: 'Id' + (i % 97),
        com: '<a href="#p' + no + '" class="quotelink">&gt;&gt;' + no + '</a><br>reply ' + i + ' with some ordinary comment text, about this long on average.',
        ...(i % 4 === 0 ? { tim: 1700000000000 + i, ext: '.jpg', filename: 'image' + i } : {}),
      }));
      lib.archives.getState().saveSnapshot({ boardId: 'bench', threadNo: no, posts, bumpLimit: 3000 });
    }
    return lib.archives.getState().snapshots.length;
  }`);
  await settle(file);
  const size1 = statSync(file).size;
  // The snapshots have their own file, written on its own schedule.
  const snapshotsFile = join(dirname(file), 'archives.json');
  for (let i = 0; i < 300 && !existsSync(snapshotsFile); i++) await new Promise((r) => setTimeout(r, 100));
  await settle(snapshotsFile);
  const snapshotsSize = statSync(snapshotsFile).size;
  const big = await measure(session, file, 'big');
  console.log(`app-data.json: ${(size0 / 1024).toFixed(0)} KiB before, ${(size1 / 1024).toFixed(0)} KiB after; archives.json: ${(snapshotsSize / 1048576).toFixed(1)} MiB of 25 snapshots of 3,000 posts`);
  console.log(`history save to disk, median of ${ROUNDS}: ${empty} ms with no snapshots, ${big} ms with them`);
  console.log(`ratio ${(big / empty).toFixed(2)} (goal: under 3)`);
} finally {
  await app.close();
  await fixture.stop();
}
