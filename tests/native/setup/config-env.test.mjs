// The configuration's settings from the environment (the fixture's address,
// the updater's key) are baked into the generated header: a build configured
// again with another value regenerates it instead of keeping the old one.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SOURCE, makeEnv, run } from './checkout.mjs';

const dir = mkdtempSync(join(tmpdir(), 'dw-config-env-'));
after(() => rmSync(dir, { recursive: true, force: true }));

function buildHeaderWith(port) {
  const env = makeEnv(process.env.PATH, { DW_FIXTURE_BASE_PORT: String(port) });
  const conf = run('cmake', ['-S', SOURCE, '-B', dir, '-DDW_PROFILE=demo', '-DDW_AUTOMATION=ON',
    '-DDW_BUILD_TESTS=OFF', '-DDW_BUILD_UI=OFF'], { env });
  assert.equal(conf.status, 0, conf.output);
  const build = run('cmake', ['--build', dir, '--target', 'dw_config_gen'], { env });
  assert.equal(build.status, 0, build.output);
  return readFileSync(join(dir, 'generated', 'dw_config.gen.h'), 'utf8');
}

describe('the generated configuration', () => {
  it('follows a fixture port changed between two builds of one folder', () => {
    assert.match(buildHeaderWith(23100), /127\.0\.0\.1:2310\d/);
    const second = buildHeaderWith(23500);
    assert.match(second, /127\.0\.0\.1:2350\d/);
    assert.doesNotMatch(second, /127\.0\.0\.1:2310\d/);
  });
});
