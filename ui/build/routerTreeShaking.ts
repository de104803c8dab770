// React Router's production build makes its contexts and components at module
// level (`var X = React.createContext(...)`, `React.forwardRef(...)`,
// `React.memo(...)`) and names each one for the developer tools right after
// (`X.displayName = "X"`). The bundler cannot tell that those calls have no
// effects, and the naming statement uses the value, so every one of them stays
// in the page, with the code it reaches (forms, fetchers, prefetch links, the
// framework's contexts), whether the page uses it or not. The build marks the
// calls free of effects and leaves the naming statements out: production React
// reads those names for nothing the page shows, and what the page does use is
// kept as it was. Some 1.3 kB of the main script's Brotli bytes.
import { parseAst, type Plugin } from 'vite';

/** The library's production modules that the build rewrites. */
export const ROUTER_PRODUCTION = /[\\/]node_modules[\\/]react-router[\\/]dist[\\/]production[\\/][^\\/]+\.mjs$/;

const FACTORIES = new Set(['createContext', 'forwardRef', 'memo']);
const PURE_BEFORE = /\/\*\s*[#@]__PURE__\s*\*\/\s*$/;

// ESTree nodes as the parser gives them.
type Node = any;

const isReactCall = (node: Node, react: ReadonlySet<string>) =>
  node?.type === 'CallExpression' &&
  node.callee.type === 'MemberExpression' &&
  !node.callee.computed &&
  node.callee.object.type === 'Identifier' &&
  react.has(node.callee.object.name) &&
  FACTORIES.has(node.callee.property.name);

const isNaming = (node: Node) =>
  node.type === 'ExpressionStatement' &&
  node.expression.type === 'AssignmentExpression' &&
  node.expression.operator === '=' &&
  node.expression.left.type === 'MemberExpression' &&
  !node.expression.left.computed &&
  node.expression.left.object.type === 'Identifier' &&
  node.expression.left.property.name === 'displayName' &&
  node.expression.right.type === 'Literal' &&
  typeof node.expression.right.value === 'string';

/**
 * `code` with its module-level `createContext`/`forwardRef`/`memo` calls on
 * the imported React marked free of effects and its module-level
 * `Name.displayName = "..."` statements left out; null when there is nothing
 * to change.
 */
export function withTreeShakableFactories(code: string): string | null {
  const body: Node[] = parseAst(code).body;
  const react = new Set<string>();
  for (const node of body) {
    if (node.type !== 'ImportDeclaration' || node.source.value !== 'react') continue;
    for (const s of node.specifiers) if (s.type !== 'ImportSpecifier') react.add(s.local.name);
  }
  // Edits as [start, end, replacement], applied from the end.
  const edits: [number, number, string][] = [];
  for (const node of body) {
    if (isNaming(node)) edits.push([node.start, node.end, '']);
    else if (node.type === 'VariableDeclaration') {
      for (const d of node.declarations) {
        if (isReactCall(d.init, react) && !PURE_BEFORE.test(code.slice(Math.max(0, d.init.start - 40), d.init.start))) edits.push([d.init.start, d.init.start, '/* @__PURE__ */ ']);
      }
    }
  }
  if (edits.length === 0) return null;
  let out = code;
  for (const [start, end, text] of edits.sort((a, b) => b[0] - a[0])) out = out.slice(0, start) + text + out.slice(end);
  return out;
}

export function routerTreeShaking(): Plugin {
  return {
    name: 'driftwell-router-tree-shaking',
    apply: 'build',
    enforce: 'pre',
    transform(code, id) {
      if (!ROUTER_PRODUCTION.test(id)) return null;
      const out = withTreeShakableFactories(code);
      return out === null ? null : { code: out, map: null };
    },
  };
}
