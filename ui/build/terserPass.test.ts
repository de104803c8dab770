// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { terserPass } from './terserPass';

type Item = { type: 'chunk'; fileName: string; code: string } | { type: 'asset'; fileName: string; source: string };

async function run(bundle: Record<string, Item>) {
  const hook = terserPass().generateBundle as (this: unknown, options: unknown, bundle: Record<string, Item>) => Promise<void>;
  await hook.call({ error: (message: string) => { throw new Error(message); } }, {}, bundle);
  return bundle;
}

describe('the second minifying pass', () => {
  it('shortens the scripts and keeps what links them: exported names, imports, chunk loads, the module URL', async () => {
    const main = [
      "import{a as t}from'./shared-x.js';",
      'function unusedHelper(v){return v*2}',
      'let enabled=true;',
      'export function pick(list){if(enabled){return list.filter(function(v){return v!==t})}else{return[]}}',
      "export const load=()=>import('./views-y.js').then(m=>m.v);",
      "export const worker=()=>new URL('/assets/w.js',import.meta.url);",
    ].join('');
    const out = await run({
      'assets/index.js': { type: 'chunk', fileName: 'assets/index.js', code: main },
      'assets/index.css': { type: 'asset', fileName: 'assets/index.css', source: '.a { color: red }' },
    });
    const code = (out['assets/index.js'] as { code: string }).code;
    expect(code.length).toBeLessThan(main.length);
    expect(code).not.toContain('unusedHelper');
    for (const kept of ['./shared-x.js', './views-y.js', 'import.meta.url', '/assets/w.js', 'pick', 'load', 'worker', '.v']) expect(code).toContain(kept);
    expect((out['assets/index.css'] as { source: string }).source).toBe('.a { color: red }');
  });

  // The engine keeps a script's source for as long as the page runs, as 8-bit
  // text when every character is ASCII and at twice the size otherwise: one
  // emoji in the main chunk doubled its 440 kB.
  it('writes every character past ASCII as an escape, with the same strings and patterns', async () => {
    const source = [
      "export const flags=['🏴‍☠️','🇪🇺','…','—','\u200b','×'];",
      "export const letters=/[…·×]|🐸/u;",
      "export const words=/^…$/;",
      "export const pair=/^[🇦-🇿]{2}$/u;",
      "export const names={'ü':1};",
    ].join('');
    const out = await run({ 'assets/index.js': { type: 'chunk', fileName: 'assets/index.js', code: source } });
    const code = (out['assets/index.js'] as { code: string }).code;
    expect(code).toMatch(/^[\x00-\x7f]*$/);
    const load = (text: string) => import(`data:text/javascript,${encodeURIComponent(text)}`);
    const [before, after] = await Promise.all([load(source), load(code)]);
    expect(after.flags).toEqual(before.flags);
    expect(after.names).toEqual(before.names);
    for (const text of ['🐸', '…', '·', '×', 'x', '\ud83d']) expect(after.letters.test(text)).toBe(before.letters.test(text));
    expect(after.words.test('…')).toBe(true);
    expect([after.pair.test('🇪🇺'), after.pair.test('🇪')]).toEqual([true, false]);
  });
});
