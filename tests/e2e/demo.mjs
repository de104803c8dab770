// `make demo`: the loopback fixture plus the app built against it, so anyone
// can try the app with no network. Ends both when the window closes.
import { spawn } from 'node:child_process';
import { resolve } from 'node:path';
import { repoRoot } from './harness.mjs';

const binary = resolve(process.argv[2] || 'build/test/driftwell');
const fixture = spawn(process.execPath, [resolve(repoRoot, 'tests/fixtures/server.mjs'), '--grow-every', '60'], {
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
  const [cmd, args] = headless ? ['xvfb-run', ['-a', '-s', '-screen 0 1400x900x24', binary]] : [binary, []];
  if (headless) console.log('No display: running under Xvfb.');
  const app = spawn(cmd, args, { stdio: 'inherit' });
  app.on('exit', (code) => {
    fixture.kill('SIGTERM');
    process.exit(code ?? 0);
  });
});
for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => fixture.kill('SIGTERM'));
