// The product's and the test profile's page builds at once, as `make build`
// and `make build-test` (or `make -j test`) start them: both finish.
import { after, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SOURCE } from './checkout.mjs';

const out = mkdtempSync(join(tmpdir(), 'dw-parallel-page-'));
after(() => rmSync(out, { recursive: true, force: true }));

function pageBuild(profile, folder = profile) {
  return new Promise((resolve) => {
    const child = spawn('npm', ['run', '--silent', 'build'], {
      cwd: join(SOURCE, 'ui'),
      env: { ...process.env, DW_PROFILE: profile, DW_UI_OUT: join(out, folder) },
    });
    let output = '';
    child.stdout.on('data', (d) => { output += d; });
    child.stderr.on('data', (d) => { output += d; });
    const timer = setTimeout(() => child.kill('SIGTERM'), 300_000);
    child.on('close', (status) => { clearTimeout(timer); resolve({ profile: folder, status, output }); });
  });
}

// Also one profile into two folders at once, as the install check or a
// page-size run beside `make build` does: neither is refused as a duplicate.
for (const [name, builds] of [
  ['two profiles build their pages at the same time', [['product'], ['demo']]],
  ['one profile builds into two folders at the same time', [['product', 'product-a'], ['product', 'product-b']]],
]) {
  it(name, async () => {
    const results = await Promise.all(builds.map(([profile, folder]) => pageBuild(profile, folder)));
    for (const r of results) {
      assert.equal(r.status, 0, `${r.profile}:\n${r.output}`);
      assert.ok(existsSync(join(out, r.profile, 'index.html')), `${r.profile} wrote no index.html`);
    }
  });
}
