// Loads the page's TypeScript modules in Node through the page's own vite,
// with the demo profile's build configuration, for the page benchmarks.
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const repo = resolve(here, '..', '..');
export const ui = resolve(repo, 'ui');

const { resolveConfig } = await import(resolve(repo, 'tools/config/resolve.mjs'));
export const cfg = resolveConfig('demo');
export const origins = Object.fromEntries(Object.entries(cfg.hosts).map(([k, v]) => [k, v.origin]));
export const { createBoardData } = await import(resolve(repo, 'tests/fixtures/data/threads.mjs'));

// The page's modules run here outside a window. A persisted store that
// cannot reach its file reports it through the error log, which reads the
// window's location and the user agent and announces the record on the
// window: give them those, or the first store to load ends the run.
if (typeof globalThis.window === 'undefined') {
  const events = new EventTarget();
  globalThis.window = {
    location: new URL('driftwell://localhost/'),
    addEventListener: events.addEventListener.bind(events),
    removeEventListener: events.removeEventListener.bind(events),
    dispatchEvent: events.dispatchEvent.bind(events),
  };
}
if (typeof globalThis.navigator === 'undefined') globalThis.navigator = { userAgent: 'node' };

export function roundsArg(fallback) {
  return Number(process.argv[process.argv.indexOf('--rounds') + 1]) || fallback;
}

// A vite server in middleware mode; load modules with server.ssrLoadModule.
// With `faces`, a named import of a data room's face (data/<room>/index.ts)
// is read as the imports of the modules behind it, as the page's build reads
// it (ui/build/roomFaces.ts): a module then links to what it uses, not to its
// whole room, and calls it without the face's re-export in between.
export async function pageModuleServer({ plugins = [], faces = false } = {}) {
  // vite is the page's own dependency, so it is resolved from ui/.
  const vitePath = createRequire(resolve(ui, 'package.json')).resolve('vite');
  const { createServer } = await import(pathToFileURL(vitePath).href);
  // The build's step is TypeScript, loaded through this server once it is up.
  let readFaces = null;
  const roomFaces = {
    name: 'bench-room-faces',
    transform(code, id) {
      return readFaces ? readFaces.transform.call(this, code, id) : null;
    },
  };
  const server = await createServer({
    configFile: false,
    root: ui,
    logLevel: 'error',
    server: { middlewareMode: true, hmr: false, ws: false },
    appType: 'custom',
    optimizeDeps: { noDiscovery: true, include: [] },
    define: {
      __DW_CONFIG__: JSON.stringify({
        profile: cfg.profile,
        identity: cfg.identity,
        hosts: origins,
        translateEndpoint: cfg.translateEndpoint,
        appOrigin: cfg.scheme.appOrigin,
        ipcOrigin: cfg.scheme.ipcOrigin,
      }),
    },
    plugins: faces ? [roomFaces, ...plugins] : plugins,
  });
  if (faces) readFaces = (await server.ssrLoadModule(resolve(ui, 'build/roomFaces.ts'))).roomFaces();
  return server;
}

/** A vite plugin that serves `stubPath` wherever the page imports core/platformService. */
export function stubPlatformService(stubPath) {
  return {
    name: 'bench-platform-service',
    enforce: 'pre',
    resolveId(source) {
      return /(^|\/)core\/platformService$/.test(source) ? stubPath : null;
    },
  };
}
