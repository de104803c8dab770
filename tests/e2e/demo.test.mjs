// `make demo` against a fresh home: the demo keeps its data in a folder of its
// own and offers no update unless asked; an offered update is the build's
// own executable, so installing it leaves a working app.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { dataFolderName, homeEnv, hostBinary, makeHome, repoRoot, waitScale } from './harness.mjs';
import { resolveConfig } from '../../tools/config/resolve.mjs';

const cfg = resolveConfig('demo');
const feedUrl = `${cfg.hosts.updates.origin}/downloads/latest.json`;
const productFolder = resolveConfig('product').identity.identifier;

async function until(what, check, timeout = 30000) {
  const end = Date.now() + timeout * waitScale();
  while (Date.now() < end) {
    const value = await check().catch(() => null);
    if (value) return value;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`${what} did not happen in ${timeout} ms`);
}

// Runs the demo in a fresh home until the page has asked the fixture for data.
async function runDemo(extraArgs = []) {
  const home = makeHome('dw-demo-');
  const child = spawn(process.execPath, [join(repoRoot, 'tests/e2e/demo.mjs'), hostBinary, ...extraArgs], {
    env: { ...process.env, ...homeEnv(home), NO_AT_BRIDGE: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '1' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const output = [];
  child.stdout.on('data', (d) => output.push(String(d)));
  child.stderr.on('data', (d) => output.push(String(d)));
  const exited = new Promise((r) => child.once('exit', (code) => r(code)));
  const control = `http://127.0.0.1:${cfg.hosts.proxy.port}/__control`;
  try {
    await until('the demo page asking the fixture for its boards', async () => {
      const { count } = await (await fetch(`${control}/counts?service=proxy&path=/api/*`)).json();
      return count > 0;
    });
  } catch (e) {
    child.kill('SIGTERM');
    throw new Error(`${e.message}\n${output.join('').slice(-3000)}`);
  }
  return {
    home,
    output: () => output.join(''),
    async stop() {
      child.kill('SIGTERM');
      const code = await Promise.race([exited, new Promise((r) => setTimeout(() => r('still running'), 15000))]);
      assert.equal(code, 0, `the demo ends with the app on SIGTERM\n${output.join('').slice(-3000)}`);
      // The demo's fixture goes down after the script: wait until its ports are
      // free, so the next demo's check never reads this one's counts.
      await until('the demo fixture to stop answering', async () => {
        try {
          await fetch(`${control}/counts`);
          return false;
        } catch {
          return true;
        }
      });
    },
  };
}

test('the demo keeps its data apart and offers no update unless asked', async () => {
  const demo = await runDemo();
  try {
    const feed = await (await fetch(feedUrl)).json();
    assert.equal(feed.version, cfg.identity.version, 'the feed offers the running version: no update');
    const shared = join(demo.home, '.local/share');
    await until('the demo data folder', async () => existsSync(join(shared, dataFolderName)));
    assert.notEqual(dataFolderName, productFolder);
    assert.deepEqual(readdirSync(shared).filter((d) => d.startsWith('com.driftwell')), [dataFolderName]);
    assert.ok(!existsSync(join(demo.home, '.cache', productFolder)), 'nor the product cache folder');
    assert.doesNotMatch(demo.output(), /no bulk path/, 'the demo copy finds its web process extension');
  } finally {
    await demo.stop();
  }
});

test('an update the demo is asked to offer is the build\'s own working executable', async () => {
  const demo = await runDemo(['--offer-update']);
  try {
    const feed = await (await fetch(feedUrl)).json();
    assert.notEqual(feed.version, cfg.identity.version);
    const pkg = Buffer.from(await (await fetch(feed.platforms['linux-x86_64'].url)).arrayBuffer());
    assert.ok(pkg.equals(readFileSync(hostBinary)), 'the package is the build\'s executable, byte for byte');
  } finally {
    await demo.stop();
  }
});
