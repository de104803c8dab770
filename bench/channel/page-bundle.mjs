// The page side of the channel benchmarks (page-bench.ts), bundled from the
// bridge's own sources with the demo build's configuration, as text to run
// in the host's page.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
/** The repository's root. */
export const repo = resolve(here, '..', '..');
const ui = resolve(repo, 'ui');

/** A number given on the command line as `name <n>`, or the fallback. */
export function benchArg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
}

export async function buildPageBundle(cfg) {
  const vitePath = createRequire(resolve(ui, 'package.json')).resolve('vite');
  const { build } = await import(pathToFileURL(vitePath).href);
  const out = mkdtempSync(join(tmpdir(), 'dw-channel-bench-'));
  try {
    await build({
      configFile: false,
      root: ui,
      logLevel: 'error',
      define: {
        __DW_CONFIG__: JSON.stringify({
          profile: cfg.profile,
          identity: cfg.identity,
          hosts: Object.fromEntries(Object.entries(cfg.hosts).map(([k, v]) => [k, v.origin])),
          translateEndpoint: cfg.translateEndpoint,
          appOrigin: cfg.scheme.appOrigin,
          ipcOrigin: cfg.scheme.ipcOrigin,
        }),
      },
      build: {
        outDir: out,
        emptyOutDir: true,
        minify: false,
        lib: { entry: resolve(here, 'page-bench.ts'), formats: ['iife'], name: 'dwChannelBench', fileName: () => 'bench.js' },
      },
    });
    const bundle = readFileSync(join(out, 'bench.js'), 'utf8');
    if (process.env.DW_BENCH_KEEP) writeFileSync(process.env.DW_BENCH_KEEP, bundle);
    return bundle;
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

/** Calls a function of the bundle loaded in the page (`inPage('fn', ...args)`); a failure there is thrown here. */
export function pageCaller(session) {
  return async (fn, ...args) => {
    const r = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__dwChannelBench.${fn}(...Array.from(arguments).slice(0, -1)).then(done, (e) => done({ error: String(e) }));`,
      ...args,
    );
    if (r && r.error) throw new Error(`${fn} failed in the page: ${r.error}`);
    return r;
  };
}

// The same sum as the page computes over what it received.
export function checksum(bytes) {
  let sum = 0;
  for (let i = 0; i < bytes.length; i++) sum = (sum + bytes[i] * ((i % 7) + 1)) % 1000000007;
  return sum;
}

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
