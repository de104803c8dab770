// Starts the loopback fixture server for an integration test: a child
// process on free ports, its origins read from the port file it writes.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export const fixtureServerPath = resolve(__dirname, '../../../tests/fixtures/server.mjs');
export const fixtureAvailable = existsSync(fixtureServerPath);

export interface RunningFixture {
  origins: Record<string, string>;
  controlUrl: string;
  /** A control API call: GET without a body, POST with one; answers its JSON. */
  control(path: string, body?: unknown): Promise<any>;
  stop(): Promise<void>;
}

const READY_TIMEOUT_MS = 20_000;

export async function startFixtureServer(): Promise<RunningFixture> {
  const dir = mkdtempSync(join(tmpdir(), 'dw-data-fixture-'));
  const portFile = join(dir, 'ports.json');
  const child: ChildProcess = spawn(process.execPath, [fixtureServerPath, '--base-port', '0', '--port-file', portFile], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  const started = new Promise<void>((ready, fail) => {
    const timer = setTimeout(() => fail(new Error(`fixture server not ready after ${READY_TIMEOUT_MS} ms:\n${output}`)), READY_TIMEOUT_MS);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      if (output.includes('fixture ready')) {
        clearTimeout(timer);
        ready();
      }
    };
    child.stdout?.on('data', onData);
    child.stderr?.on('data', (chunk: Buffer) => (output += chunk.toString()));
    child.on('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`fixture server ended with ${code}:\n${output}`));
    });
  });
  try {
    await started;
  } catch (error) {
    child.kill('SIGTERM');
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
  const info = JSON.parse(readFileSync(portFile, 'utf8')) as { origins: Record<string, string>; control: number };
  const controlUrl = `http://127.0.0.1:${info.control}/__control`;
  return {
    origins: info.origins,
    controlUrl,
    control: async (path, body) => {
      const response = await fetch(`${controlUrl}/${path}`, {
        method: body === undefined ? 'GET' : 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return response.json();
    },
    stop: () =>
      new Promise<void>((done) => {
        child.removeAllListeners('exit');
        child.once('exit', () => {
          rmSync(dir, { recursive: true, force: true });
          done();
        });
        child.kill('SIGTERM');
      }),
  };
}

/**
 * Stands in for the shell's HTTP service: the platform's own fetch, refusing
 * anything that is not on the loopback address.
 */
export function loopbackFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
  if (url.hostname !== '127.0.0.1') return Promise.reject(new Error(`URL outside the loopback scope: ${url.href}`));
  return fetch(input, init);
}
