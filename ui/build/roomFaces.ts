// The rooms of data are reached through their faces (data/<room>/index.ts),
// each a list of `export { ... } from './module'` lines. The bundler would
// take a face as one module that needs all of its room, so that the first
// screen's script would carry every store and engine a room holds as soon as
// it used one of them. The build therefore reads a named import of a face as
// the imports of the modules the names come from; whatever it cannot read
// that way (a namespace import, a name the face does not list) stays as it is.
import { readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import type { Plugin } from 'vite';

/** A face's file: data/<room>/index.ts. */
export const FACE = /[\\/]data[\\/](api|cache|thread|filters|library)[\\/]index\.ts$/;

export interface FaceExport {
  /** The module's specifier, as the face writes it (relative to the face). */
  from: string;
  /** The name the module exports it under. */
  name: string;
}

/** The names a face passes on, each with the module and name it comes from. */
export function faceExports(source: string): Map<string, FaceExport> {
  const found = new Map<string, FaceExport>();
  for (const m of source.matchAll(/^export\s+(type\s+)?\{([^}]*)\}\s*from\s*(['"])([^'"]+)\3/gm)) {
    if (m[1]) continue;
    for (const part of m[2].split(',')) {
      const item = part.trim();
      if (!item || item.startsWith('type ')) continue;
      const [name, as = name] = item.split(/\s+as\s+/);
      found.set(as, { from: m[4], name });
    }
  }
  return found;
}

const STATEMENT = /\b(import|export)\s*\{([^}]*)\}\s*from\s*(['"])([^'"]+)\3;?/g;

/**
 * `code` with each named import and re-export of a face written as those of
 * the modules behind it; null when nothing changed. `face` answers, for a
 * specifier in the code, the face's names and the specifier of one of its
 * modules as seen from the importer, or null when the specifier is no face.
 */
export function throughFaces(
  code: string,
  face: (specifier: string) => { names: Map<string, FaceExport>; specifier: (from: string) => string } | null,
): string | null {
  let changed = false;
  const out = code.replace(STATEMENT, (whole, keyword: string, list: string, quote: string, specifier: string) => {
    const found = face(specifier);
    if (!found) return whole;
    const byModule = new Map<string, string[]>();
    for (const part of list.split(',')) {
      const item = part.trim();
      if (!item) continue;
      const [name, as = name] = item.split(/\s+as\s+/);
      const target = found.names.get(name);
      if (!target) return whole;
      const items = byModule.get(target.from) ?? [];
      items.push(target.name === as ? as : `${target.name} as ${as}`);
      byModule.set(target.from, items);
    }
    changed = true;
    return [...byModule]
      .map(([from, items]) => `${keyword} { ${items.join(', ')} } from ${quote}${found.specifier(from)}${quote};`)
      .join('\n');
  });
  return changed ? out : null;
}

/** The build step that reads the faces' named imports as imports of the modules behind them. */
export function roomFaces(): Plugin {
  const faces = new Map<string, Map<string, FaceExport>>();
  const namesOf = (id: string) => {
    let names = faces.get(id);
    if (!names) faces.set(id, (names = faceExports(readFileSync(id, 'utf8'))));
    return names;
  };
  return {
    name: 'driftwell-room-faces',
    apply: 'build',
    async transform(code, id) {
      if (id.includes('node_modules') || !/\.[cm]?[jt]sx?$/.test(id.split('?')[0]) || !code.includes('{')) return null;
      const resolved = new Map<string, string | null>();
      for (const m of code.matchAll(STATEMENT)) {
        const specifier = m[4];
        if (resolved.has(specifier) || !specifier.startsWith('.')) continue;
        const r = await this.resolve(specifier, id);
        resolved.set(specifier, r && FACE.test(r.id) ? r.id : null);
      }
      if (![...resolved.values()].some(Boolean)) return null;
      const out = throughFaces(code, (specifier) => {
        const faceId = resolved.get(specifier);
        if (!faceId) return null;
        return {
          names: namesOf(faceId),
          specifier: (from) => {
            const path = relative(dirname(id), join(dirname(faceId), from)).split('\\').join('/');
            return path.startsWith('.') ? path : `./${path}`;
          },
        };
      });
      return out === null ? null : { code: out, map: null };
    },
  };
}
