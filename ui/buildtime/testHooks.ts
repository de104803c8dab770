// The test hooks that only the demo build may carry, and the build step that
// fails a product build whose output still holds any of them.
import type { Plugin } from 'vite';

export const TEST_HOOK_NAMES = ['__DW_TEST__', '__DW_TEST_DATA__', '__DW_TEST_FRAME__'] as const;

/** The hook names found in one output file's text (a name is matched whole, not as part of a longer one). */
export function findTestHooks(code: string): string[] {
  return TEST_HOOK_NAMES.filter((name) => new RegExp(`(?<![A-Za-z0-9_$])${name}(?![A-Za-z0-9_$])`).test(code));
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
