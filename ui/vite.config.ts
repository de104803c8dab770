import { createHash } from 'node:crypto';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
// @ts-expect-error: plain ES module shared with the native build and the fixture server
import { resolveConfig } from '../tools/config/resolve.mjs';
import { lazyChunk } from './build/lazyChunk.ts';
import { terserPass } from './build/terserPass.ts';
import { cssFallbacks } from './build/cssFallbacks.ts';
import { testHookGuard } from './build/testHookGuard.ts';
import { routerTreeShaking } from './build/routerTreeShaking.ts';
import { reactBindings } from './build/reactBindings.ts';
import { roomFaces } from './build/roomFaces.ts';

const profile = process.env.DW_PROFILE || (process.env.VITEST ? 'demo' : 'product');
const cfg = resolveConfig(profile);
// The end-to-end hooks exist in the demo build only; as a build-time constant
// the product build drops their code, and the guard fails it if any is left.
const testHooks = profile === 'demo';
const outDir = process.env.DW_UI_OUT || (profile === 'product' ? 'dist' : `dist-${profile}`);
// Vite refuses a second build of one project while one runs, by a lock in its
// cache folder. Each output folder keeps its own, so builds into different
// folders (two profiles, or the install check beside `make build`) run at
// once, while two into one folder are still refused.
const cacheDir = `node_modules/.vite/${profile}-${createHash('sha256').update(resolve(outDir)).digest('hex').slice(0, 12)}`;

// React Router's package names its development build for every import; the
// page's builds take its production build (the same code less the checks and
// warnings meant for development). The tests keep the development one.
const reactRouter = fileURLToPath(new URL('./node_modules/react-router/dist/production/index.mjs', import.meta.url));

export default defineConfig({
  cacheDir,
  resolve: process.env.VITEST ? {} : { alias: [{ find: /^react-router$/, replacement: reactRouter }] },
  plugins: [reactBindings(), routerTreeShaking(), react(), roomFaces(), tailwindcss(), lazyChunk(testHooks), terserPass(), cssFallbacks(), testHookGuard(testHooks)],
  define: {
    __DW_TEST_HOOKS__: JSON.stringify(testHooks),
    __DW_CONFIG__: JSON.stringify({
      profile: cfg.profile,
      identity: cfg.identity,
      hosts: Object.fromEntries(Object.entries(cfg.hosts).map(([k, v]: [string, any]) => [k, v.origin])),
      translateEndpoint: cfg.translateEndpoint,
      appOrigin: cfg.scheme.appOrigin,
      ipcOrigin: cfg.scheme.ipcOrigin,
      aboutLinks: cfg.aboutLinks,
      updaterConfigured: Boolean(cfg.updater.pubkey),
    }),
  },
  build: {
    outDir,
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    // The page runs in WebKitGTK 2.50, Safari 18's engine or later: the sheet
    // keeps the prefixes that engine still needs (text-decoration's shorthand
    // with a style, user-select) and drops those it does not (backdrop-filter,
    // the light-dark() fallback variables).
    cssTarget: 'safari18',
    chunkSizeWarningLimit: 2000,
  },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'dist-*/**'],
    setupFiles: ['./test/setup.ts'],
    // jsdom renders slow down a lot on a busy machine; a test that needs more
    // than this is stuck, not slow.
    testTimeout: 15000,
  },
});
