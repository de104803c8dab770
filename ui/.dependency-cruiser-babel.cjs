// How the layer check reads the page's TypeScript: TypeScript 7 has no
// compiler API in JavaScript, so Babel strips the types first. An import of
// types only is a dependency too, so it stays as a bare import instead of
// going with the types.
const typesOnly = (node, kind) => node[kind] === 'type' || (node.specifiers.length > 0 && node.specifiers.every((s) => s[kind] === 'type'));

// Runs on entering the program, before the TypeScript preset removes the
// type imports there.
function keepTypeImports({ types: t }) {
  const bare = (source) => t.importDeclaration([], t.stringLiteral(source));
  return {
    name: 'keep-type-imports',
    visitor: {
      Program(program) {
        for (const path of program.get('body')) {
          const node = path.node;
          if (path.isImportDeclaration() && typesOnly(node, 'importKind')) path.replaceWith(bare(node.source.value));
          else if (path.isExportNamedDeclaration() && node.source && typesOnly(node, 'exportKind')) path.replaceWith(bare(node.source.value));
        }
      },
    },
  };
}

module.exports = {
  babelrc: false,
  configFile: false,
  plugins: [keepTypeImports],
  presets: [[require.resolve('@babel/preset-typescript'), { onlyRemoveTypeImports: true }]],
};
