// The page's lint, `npm run lint` (and `make test-lint`): React's rules of
// hooks and effect dependencies, and promises that nobody awaits or that go
// where a plain function is expected. No stylistic rules.
//
// The linter and its plugins live in ../tools/eslint with their own lock:
// typescript-eslint reads the page with TypeScript 6 (the last release with a
// compiler API in JavaScript), while the page builds with TypeScript 7.
import { createRequire } from 'node:module';

const lintPackage = createRequire(new URL('../tools/eslint/package.json', import.meta.url));
const tseslint = lintPackage('typescript-eslint');
const reactHooks = lintPackage('eslint-plugin-react-hooks');

// A rule of these may be turned off for a line only with the reason after
// `--` on the same comment: `// eslint-disable-next-line <rule> -- <why>`.
const checked = /^(react-hooks|@typescript-eslint)\//;
const disableHasReason = {
  meta: { type: 'problem', schema: [], messages: { noReason: "Say why after ' -- ' when turning off {{rule}}." } },
  create(context) {
    return {
      Program() {
        for (const comment of context.sourceCode.getAllComments()) {
          const directive = /^\s*eslint-disable(?:-next-line|-line)?(?:\s+([^]*))?$/.exec(comment.value);
          if (!directive) continue;
          const [rules, reason] = (directive[1] ?? '').split(/\s--\s/);
          const named = rules.split(',').map((r) => r.trim()).filter(Boolean);
          const rule = named.length === 0 ? 'every rule' : named.find((r) => checked.test(r));
          if (rule && !reason?.trim()) context.report({ loc: comment.loc, messageId: 'noReason', data: { rule } });
        }
      },
    };
  },
};

export default [
  { ignores: ['node_modules/', 'dist/', 'dist-*/', '**/*.cjs', '**/*.js', '**/*.mjs'] },
  {
    files: ['**/*.ts', '**/*.tsx'],
    linterOptions: { reportUnusedDisableDirectives: 'off' },
    languageOptions: {
      parser: tseslint.parser,
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    plugins: {
      'react-hooks': reactHooks,
      '@typescript-eslint': tseslint.plugin,
      driftwell: { rules: { 'disable-has-reason': disableHasReason } },
    },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      '@typescript-eslint/no-floating-promises': 'error',
      '@typescript-eslint/no-misused-promises': 'error',
      'driftwell/disable-has-reason': 'error',
    },
  },
];
