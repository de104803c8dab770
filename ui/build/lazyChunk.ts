// The code the page loads on first use (the views, the post card, the open
// palette, the stores and engines only they bring) ships as one script beside
// the main one. The host stores each file as a Brotli stream of its own, so a
// view split off alone pays for its import lines and repeats what its
// neighbours already say; one shared script compresses by some 15 kB better.
// The page loads most of it when first idle anyway, and the main script stays
// as it was: nothing that the first screen runs moves out of it.
import type { Plugin } from 'vite';

/** What the build knows of a module: the modules it imports, at once and on first use. */
export interface ModuleLinks {
  importedIds: readonly string[];
  dynamicallyImportedIds: readonly string[];
}

// The demo build's test hooks and benchmark pages load with the page itself;
// what they import stays out of the shared script, or the demo build would load
// all of it at start. The product build's graph still names them (their
// imports sit in branches that its constants drop), and there they count for
// nothing.
const DEMO_ONLY = /(?:^|[\\/])[^\\/]*(?:[tT]estHooks|[bB]enchPages)\.tsx?$/;

/**
 * The pattern engine of filter rules and saved searches (our writer of its
 * syntax and the RE2 engine with its Unicode tables): a script of its own,
 * loaded only where a regex rule or a saved search needs it, never with the
 * views.
 */
export const PATTERN_ENGINE = /(?:[\\/]data[\\/]filters[\\/]linearRegex(?:Syntax)?\.ts|[\\/]node_modules[\\/]re2js[\\/].*)$/;

/**
 * The entries' own modules (`initial`: what they import outright) and the
 * modules of the shared script (`lazy`: every module reached from a module
 * imported on first use, less the initial ones and, with `testHooks`, those
 * the demo build's hooks reach).
 */
export function partitionModules(entries: readonly string[], links: (id: string) => ModuleLinks | null, testHooks: boolean) {
  const closure = (roots: Iterable<string>, stop: ReadonlySet<string>, follow: (l: ModuleLinks) => readonly string[]) => {
    const seen = new Set<string>();
    const stack = [...roots];
    while (stack.length > 0) {
      const id = stack.pop()!;
      if (seen.has(id) || stop.has(id)) continue;
      seen.add(id);
      const l = links(id);
      if (l) stack.push(...follow(l));
    }
    return seen;
  };
  const none = new Set<string>();
  const outright = (l: ModuleLinks) => l.importedIds;
  const initial = closure(entries, none, outright);
  const everything = closure(entries, none, (l) => [...l.importedIds, ...l.dynamicallyImportedIds]);
  const roots = [...everything].flatMap((id) => links(id)?.dynamicallyImportedIds ?? []).filter((id) => !initial.has(id));
  const lazy = closure(roots.filter((id) => !DEMO_ONLY.test(id)), initial, outright);
  if (testHooks) for (const id of closure(roots.filter((id) => DEMO_ONLY.test(id)), initial, outright)) lazy.delete(id);
  return { initial, lazy };
}

/**
 * Puts the modules imported on first use into one chunk named `name` and
 * keeps the entries' own modules in the entry chunk; `testHooks` as the
 * build's constant of that name.
 */
export function lazyChunk(testHooks: boolean, name = 'views'): Plugin {
  let parts = { initial: new Set<string>(), lazy: new Set<string>() };
  return {
    name: 'driftwell-lazy-chunk',
    apply: 'build',
    config() {
      return {
        build: {
          rolldownOptions: {
            output: {
              codeSplitting: {
                // Both groups name their modules outright: left to follow
                // their imports, the shared script would take in the libraries
                // it uses, and the main script would have to load it at start.
                groups: [
                  { name: 'index', test: (id: string) => parts.initial.has(id), includeDependenciesRecursively: false },
                  { name: 'patterns', test: (id: string) => parts.lazy.has(id) && PATTERN_ENGINE.test(id), includeDependenciesRecursively: false },
                  { name, test: (id: string) => parts.lazy.has(id) && !PATTERN_ENGINE.test(id), includeDependenciesRecursively: false },
                ],
              },
            },
          },
        },
      };
    },
    buildEnd(error) {
      if (error) return;
      const entries = [...this.getModuleIds()].filter((id) => this.getModuleInfo(id)?.isEntry);
      parts = partitionModules(entries, (id) => this.getModuleInfo(id), testHooks);
    },
  };
}
