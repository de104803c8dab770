// `make build` configures the product with the test suites' packages hidden
// (GoogleTest, cpp-httplib), and looks none of them up; the test build names
// a missing cpp-httplib at configure time. In a copy of this checkout.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, rmSync, symlinkSync } from 'node:fs';
import { join } from 'node:path';
import { copyCheckout, makeEnv, run } from './checkout.mjs';

const TEST_PACKAGES = /^(cpp-httplib|gtest|gtest_main|gmock|gmock_main)\.pc$/;
const LOOKED_UP = /\b(GTest|GMock|gtest|gmock|cpp-httplib|gio-unix-2\.0)\b/;

const dir = copyCheckout('dw-configure-');
after(() => rmSync(dir, { recursive: true, force: true }));

// pkg-config's own search path, less the test packages' .pc files.
function pkgConfigWithout() {
  const view = join(dir, 'pc-view');
  mkdirSync(view);
  const searched = run('pkg-config', ['--variable', 'pc_path', 'pkg-config']).stdout.trim().split(':');
  for (const folder of searched) {
    let names = [];
    try { names = readdirSync(folder); } catch { continue; }
    for (const name of names.filter((n) => n.endsWith('.pc') && !TEST_PACKAGES.test(n))) {
      try { symlinkSync(join(folder, name), join(view, name)); } catch { /* an earlier folder's wins */ }
    }
  }
  return view;
}
const env = makeEnv(process.env.PATH, { PKG_CONFIG_LIBDIR: pkgConfigWithout(), PKG_CONFIG_PATH: '' });

// The configure command `make build` runs, as make prints it.
const printed = run('make', ['-n', '--no-print-directory', 'build', 'BUILD=build/product'], { cwd: dir, env: makeEnv(process.env.PATH) });
const configure = printed.stdout.split('\n').find((l) => /^cmake -S \. -B build\/product .*-DDW_PROFILE=product/.test(l));

function configureWith(buildDir, ...extra) {
  const line = configure.replace(/\s*>\/dev\/null\s*$/, '').replace('-B build/product', `-B ${buildDir}`);
  return run('bash', ['-c', `${line} ${extra.join(' ')}`], { cwd: dir, env });
}

describe('the product build', () => {
  it('is configured by make build without the test suites', () => {
    assert.ok(configure, printed.output);
    assert.match(configure, /-DDW_BUILD_TESTS=OFF/);
  });

  it('configures with the test packages hidden and looks none of them up', () => {
    const trace = join(dir, 'trace.json');
    const r = configureWith('build/product', '-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON',
      '--trace-expand', '--trace-format=json-v1', `--trace-redirect=${trace}`);
    assert.equal(r.status, 0, r.output);
    const lookups = readFileSync(trace, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l))
      .filter((e) => /^(find_package|pkg_check_modules|pkg_search_module|find_library|find_path)$/i.test(e.cmd || ''))
      .filter((e) => e.args.some((a) => LOOKED_UP.test(a)));
    assert.deepEqual(lookups.map((e) => `${e.file}:${e.line} ${e.cmd}(${e.args.join(' ')})`), []);
  });
});

describe('the test build', () => {
  it('stops at configure time, naming cpp-httplib, when it is missing', () => {
    const r = configureWith('build/tests', '-DDW_BUILD_TESTS=ON');
    assert.notEqual(r.status, 0, r.output);
    assert.match(r.output, /cpp-httplib/);
    assert.match(r.output, /required/i);
  });
});
