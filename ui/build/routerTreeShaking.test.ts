// @vitest-environment node
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { build, type Rolldown } from 'vite';
import { describe, expect, it } from 'vitest';
import { ROUTER_PRODUCTION, routerTreeShaking, withTreeShakableFactories } from './routerTreeShaking';

const routerDir = fileURLToPath(new URL('../node_modules/react-router/dist/production/', import.meta.url));

describe('withTreeShakableFactories', () => {
  it.each([
    [
      'marks the module-level factories on the imported React and drops their names',
      'import * as React2 from "react";\nvar Ctx = React2.createContext(null);\nCtx.displayName = "Ctx";\nvar Link = React2.forwardRef(function L() {});\nLink.displayName = "Link";\nvar M = React2.memo(Link);',
      'import * as React2 from "react";\nvar Ctx = /* @__PURE__ */ React2.createContext(null);\n\nvar Link = /* @__PURE__ */ React2.forwardRef(function L() {});\n\nvar M = /* @__PURE__ */ React2.memo(Link);',
    ],
    [
      'takes a default import of React too and leaves a call already marked as it is',
      'import R from "react";\nvar A = /* @__PURE__ */ R.createContext(0), B = R.memo(f);',
      'import R from "react";\nvar A = /* @__PURE__ */ R.createContext(0), B = /* @__PURE__ */ R.memo(f);',
    ],
  ])('%s', (_name, code, expected) => {
    expect(withTreeShakableFactories(code)).toBe(expected);
  });

  it.each([
    ['calls on what is not React', 'import * as React from "react";\nimport * as Other from "other";\nvar A = Other.createContext(null);'],
    ['calls inside functions, other React calls, names set in a function or not as a string', 'import * as React from "react";\nfunction f() { var A = React.createContext(null); A.displayName = "A"; }\nvar B = React.createElement("a");\nB.displayName = name;\nB["displayName"] = "B";'],
    ['a named import of a factory', 'import { createContext } from "react";\nvar A = createContext(null);'],
  ])('leaves alone %s', (_name, code) => {
    expect(withTreeShakableFactories(code)).toBeNull();
  });
});

describe('the router build rewrite', () => {
  it("applies to the router's production modules and no others", () => {
    const modules = readdirSync(routerDir).filter((name) => name.endsWith('.mjs'));
    expect(modules.length).toBeGreaterThan(0);
    for (const name of modules) expect(ROUTER_PRODUCTION.test(routerDir + name)).toBe(true);
    for (const id of [`${routerDir}index.d.mts`, routerDir.replace('production', 'development') + 'index.mjs', '/ui/app/react-router/dist/production/x.mjs']) {
      expect(ROUTER_PRODUCTION.test(id)).toBe(false);
    }
  });

  it('lets the bundler drop the parts of the router the page does not use', async () => {
    const bundle = async (withRewrite: boolean) => {
      const result = await build({
        configFile: false,
        logLevel: 'silent',
        plugins: [
          {
            name: 'entry',
            resolveId: (id) => (id === 'entry' ? id : null),
            load: (id) => (id === 'entry' ? `export { BrowserRouter, Link, useRoutes } from ${JSON.stringify(`${routerDir}index.mjs`)};` : null),
          },
          ...(withRewrite ? [routerTreeShaking()] : []),
        ],
        build: { write: false, minify: false, rolldownOptions: { input: 'entry', preserveEntrySignatures: 'strict', external: [/^react/], output: { format: 'es' } } },
      });
      return ((result as Rolldown.RolldownOutput).output[0] as Rolldown.OutputChunk).code;
    };
    const [before, after] = await Promise.all([bundle(false), bundle(true)]);
    // The form component (unused) and a context's name (its context used by links).
    for (const marker of ['Cannot submit', '"FrameworkContext"']) {
      expect(before).toContain(marker);
      expect(after).not.toContain(marker);
    }
    for (const kept of ['BrowserRouter', 'Link', 'useRoutes']) expect(after).toContain(kept);
    expect(after.length).toBeLessThan(before.length * 0.9);
  });
});
