import { describe, expect, it } from 'vitest';
import { findTestHooks, testHookGuard } from './testHookGuard';

type Bundle = Record<string, { type: 'chunk'; code: string } | { type: 'asset'; source: string | Uint8Array }>;

function runGuard(allowed: boolean, bundle: Bundle): string | null {
  const plugin = testHookGuard(allowed);
  const hook = plugin.generateBundle as (this: unknown, options: unknown, bundle: Bundle) => void;
  try {
    hook.call({ error: (message: string) => { throw new Error(message); } }, {}, bundle);
    return null;
  } catch (e) {
    return (e as Error).message;
  }
}

describe('test hook guard', () => {
  it.each([
    ['window.__DW_TEST__={stores:s}', ['__DW_TEST__']],
    ['w.__DW_TEST_DATA__=h;w["__DW_TEST_FRAME__"]=f;w.__DW_TEST_DATA__=g', ['__DW_TEST_DATA__', '__DW_TEST_FRAME__']],
    ['window.__DW_TEST_READER__={translateText:t}', ['__DW_TEST_READER__']],
    ['const __DW_TEST_HOOKS__x=1, x__DW_TEST__=2, __DW_TESTS__=3', []],
    ['no hooks here', []],
  ])('finds the hook names in %s', (code, names) => {
    expect(findTestHooks(code)).toEqual(names);
  });

  it('fails a product bundle whose script or page carries a hook, and only that', () => {
    const clean: Bundle = { 'assets/index.js': { type: 'chunk', code: 'console.log(1)' }, 'index.html': { type: 'asset', source: '<div id="root">' } };
    expect(runGuard(false, clean)).toBeNull();
    const lazy: Bundle = { ...clean, 'assets/personalStores.js': { type: 'chunk', code: 'window.__DW_TEST__=h' } };
    expect(runGuard(false, lazy)).toMatch(/assets\/personalStores\.js: __DW_TEST__/);
    const page: Bundle = { ...clean, 'index.html': { type: 'asset', source: '<script>__DW_TEST_FRAME__</script>' } };
    expect(runGuard(false, page)).toMatch(/index\.html: __DW_TEST_FRAME__/);
    expect(runGuard(true, lazy)).toBeNull();
  });
});
