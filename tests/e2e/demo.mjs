// `make demo`: the loopback fixture plus the app built against it, so anyone
// can try the app with no network. Ends both when the window closes.
//
//   node tests/e2e/demo.mjs [test build's driftwell] [--offer-update]
//
// The demo build has an identifier of its own, so it keeps its data apart from
// a real installation's. It runs from a copy of the executable: an update
// installed in the demo replaces that copy, never the build. The fixture offers
// no update unless --offer-update asks for one (or its control API turns the
// feed on); the package it then offers is the build's own executable, so the
// restart after installing it opens a working app again.
import { spawn } from 'node:child_process';
import { chmodSync, copyFileSync, cpSync, existsSync, mkdirSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { repoRoot } from './harness.mjs';

const args = process.argv.slice(2);
const offerUpdate = args.includes('--offer-update');
const binary = resolve(args.find((a) => !a.startsWith('--')) || 'build/test/driftwell');

const demoDir = join(dirname(binary), 'demo');
const appCopy = join(demoDir, 'app', 'driftwell');
const updateDir = join(demoDir, 'update');
rmSync(demoDir, { recursive: true, force: true });
for (const d of [dirname(appCopy), updateDir]) mkdirSync(d, { recursive: true });
copyFileSync(binary, appCopy);
chmodSync(appCopy, 0o755);
// The web process extension (the fast path for response bodies) is looked for
// beside the executable, so the copy takes its folder along.
const extensions = join(dirname(binary), 'web-extensions');
if (existsSync(extensions)) cpSync(extensions, join(dirname(appCopy), 'web-extensions'), { recursive: true });
copyFileSync(binary, join(updateDir, 'driftwell'));

const fixtureArgs = ['--grow-every', '60', '--update-mode', offerUpdate ? 'ok' : 'none', '--update-dir', updateDir];
const fixture = spawn(process.execPath, [resolve(repoRoot, 'tests/fixtures/server.mjs'), ...fixtureArgs], {
  stdio: ['ignore', 'pipe', 'inherit'],
});
fixture.on('exit', (code) => {
  if (code) {
    console.error(`fixture server ended with status ${code}`);
    process.exit(1);
  }
});
let started = false;
fixture.stdout.on('data', (chunk) => {
  process.stdout.write(chunk);
  if (started || !String(chunk).includes('fixture ready')) return;
  started = true;
  const headless = !process.env.DISPLAY && !process.env.WAYLAND_DISPLAY;
  const [cmd, cmdArgs] = headless ? ['xvfb-run', ['-a', '-s', '-noreset -screen 0 1400x900x24', appCopy]] : [appCopy, []];
  if (headless) console.log('No display: running under Xvfb.');
  app = spawn(cmd, cmdArgs, { stdio: 'inherit' });
  app.on('exit', (code) => {
    fixture.kill('SIGTERM');
    process.exit(code ?? 0);
  });
});
let app = null;
// Stopping the demo stops the app too; its exit then ends the fixture and this script.
for (const sig of ['SIGINT', 'SIGTERM']) {
  process.on(sig, () => {
    if (app && app.exitCode === null) app.kill('SIGTERM');
    else {
      fixture.kill('SIGTERM');
      process.exit(0);
    }
  });
}
