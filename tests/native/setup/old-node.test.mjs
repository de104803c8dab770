// `make deps` and the page build on a machine whose Node is Debian's own 18,
// older than the page's tools support: in a copy of this checkout, so the
// main build folder is left alone.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, utimesSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { fitsAll, format, lowestFitting, nodeRanges } from '../../../tools/node/engines.mjs';
import { SOURCE, copyCheckout, debianNode18, machinePath, makeEnv, run } from './checkout.mjs';

const lock = JSON.parse(readFileSync(join(SOURCE, 'ui/package-lock.json'), 'utf8'));
const ranges = nodeRanges(lock, process.platform, process.arch);
const needed = `Node ${format(lowestFitting(ranges))} or later`;

let old;
let oldPath;
const folders = [];
before(() => {
  old = debianNode18();
  folders.push(old.dir);
  oldPath = `${old.bin}:${machinePath()}`;
  const version = run('node', ['--version'], { env: makeEnv(oldPath) }).stdout.trim();
  assert.match(version, /^v18\./);
  assert.ok(!fitsAll(version, ranges), `${version} fits the page's tools; the check shows nothing`);
  // What the page build trips over on it.
  const util = run('node', ['-e', "process.exit('styleText' in require('node:util') ? 1 : 0)"], { env: makeEnv(oldPath) });
  assert.equal(util.status, 0, util.output);
});
after(() => { for (const f of folders) rmSync(f, { recursive: true, force: true }); });

const make = (dir, target, env) => run('make', ['--no-print-directory', target], { cwd: dir, env });

describe('with only an old Node first on PATH', () => {
  it('make deps brings a fitting Node from the npm registry and the page builds on it', () => {
    const dir = copyCheckout('dw-oldnode-');
    folders.push(dir);
    const env = makeEnv(oldPath);
    const deps = make(dir, 'deps', env);
    assert.equal(deps.status, 0, deps.output);
    assert.match(deps.output, /from the npm registry into/);
    const got = run(join(dir, 'build/node/bin/node'), ['--version']).stdout.trim();
    assert.ok(fitsAll(got, ranges), `brought ${got}`);

    const ui = make(dir, 'ui', env);
    assert.equal(ui.status, 0, ui.output);
    assert.ok(existsSync(join(dir, 'ui/dist/index.html')), 'no page build in ui/dist');
    const cache = readFileSync(join(dir, 'build/CMakeCache.txt'), 'utf8');
    assert.match(cache, new RegExp(`^NODE:FILEPATH=${dir}/build/node/bin/node$`, 'm'));

    // CMake's page build runs on the Node it was configured with, whatever
    // comes first on PATH when it runs.
    utimesSync(join(dir, 'ui/index.html'), new Date(), new Date());
    const rebuilt = run('cmake', ['--build', join(dir, 'build'), '--target', 'dw_assets_gen'], { env });
    assert.equal(rebuilt.status, 0, rebuilt.output);
    assert.match(rebuilt.output, /Building the page/);

    // CMake run by hand takes the Node that make deps brought, too.
    const byHand = run('cmake', ['-S', dir, '-B', join(dir, 'build/by-hand'), '-DDW_BUILD_TESTS=OFF'], { env });
    assert.equal(byHand.status, 0, byHand.output);
    assert.match(readFileSync(join(dir, 'build/by-hand/CMakeCache.txt'), 'utf8'),
      new RegExp(`^NODE:FILEPATH=${dir}/build/node/bin/node$`, 'm'));
  });

  it('make deps stops at once, saying which Node is needed, when none can be fetched', async () => {
    const dir = copyCheckout('dw-oldnode-');
    folders.push(dir);
    // A registry address where nothing listens.
    const port = await new Promise((resolve) => {
      const s = createServer().listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
    });
    const env = makeEnv(oldPath, { npm_config_registry: `http://127.0.0.1:${port}/`, npm_config_fetch_retries: '0' });
    const t0 = Date.now();
    const deps = make(dir, 'deps', env);
    assert.notEqual(deps.status, 0, deps.output);
    assert.ok(deps.output.includes(`The page's tools need ${needed}; the Node at`), deps.output);
    assert.match(deps.output, /first on PATH and run make again/);
    assert.ok(Date.now() - t0 < 60_000, `took ${Date.now() - t0} ms`);
    assert.ok(!existsSync(join(dir, 'ui/node_modules')), 'went on to install the page packages');
    assert.ok(!existsSync(join(dir, 'build/node')), 'left a partial Node behind');

    // CMake run by hand on the old Node says what it needs at configure time.
    const byHand = run('cmake', ['-S', dir, '-B', join(dir, 'build/by-hand'), '-DDW_BUILD_TESTS=OFF'], { env });
    assert.notEqual(byHand.status, 0, byHand.output);
    assert.ok(byHand.output.includes(`The page's tools need ${needed}`), byHand.output);
  });
});
