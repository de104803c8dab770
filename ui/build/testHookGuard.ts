// The test hooks that only the demo build may carry, and the build step that
// fails a product build whose output still holds any of them.
import type { Plugin } from 'vite';

// Every hook is a window property named __DW_TEST__ or __DW_TEST_<PART>__
// (__DW_TEST_DATA__, __DW_TEST_FRAME__, __DW_TEST_READER__, ...).
const HOOK_NAME = /(?<![A-Za-z0-9_$])__DW_TEST(?:_[A-Z0-9]+)*__(?![A-Za-z0-9_$])/g;

/** The hook names found in one output file's text, each once, in order of appearance. */
export function findTestHooks(code: string): string[] {
  return [...new Set(code.match(HOOK_NAME) ?? [])];
}

/** Fails the build when `allowed` is false and an emitted script or page names a test hook. */
export function testHookGuard(allowed: boolean): Plugin {
  return {
    name: 'driftwell-test-hook-guard',
    apply: 'build',
    generateBundle(_options, bundle) {
      if (allowed) return;
      const found: string[] = [];
      for (const [fileName, item] of Object.entries(bundle)) {
        const text = item.type === 'chunk' ? item.code : typeof item.source === 'string' ? item.source : '';
        const names = findTestHooks(text);
        if (names.length > 0) found.push(`${fileName}: ${names.join(', ')}`);
      }
      if (found.length > 0) this.error(`the product page must not carry test hooks, found in ${found.join('; ')}`);
    },
  };
}
