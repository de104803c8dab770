// Which Node the page's tools need: the `engines.node` ranges of the packages
// in ui/package-lock.json, read with the part of npm's range syntax those
// fields use. Plain JavaScript that an old Node still runs, so the check can
// tell an old Node what it lacks.

/** "v20.19.0" / "20.19" -> [20, 19, 0]; null for anything else. */
export function parseVersion(text) {
  const m = /^\s*v?(\d+)(?:\.(\d+))?(?:\.(\d+))?(?:[-+][0-9A-Za-z.+-]*)?\s*$/.exec(String(text));
  if (!m) return null;
  return [Number(m[1]), Number(m[2] || 0), Number(m[3] || 0)];
}

export function compare(a, b) {
  for (let i = 0; i < 3; i++) if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

export const format = (v) => v.join('.');

// A partial version ("20", "20.1", "20.x", "*"): its numbers and how many were given.
function partial(text) {
  const m = /^v?(\d+|[xX*])?(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?(?:[-+][0-9A-Za-z.+-]*)?$/.exec(text);
  if (!m) throw new Error(`not a version: "${text}"`);
  const parts = [];
  for (const p of [m[1], m[2], m[3]]) {
    if (p === undefined || /^[xX*]$/.test(p)) break;
    parts.push(Number(p));
  }
  return { v: [parts[0] || 0, parts[1] || 0, parts[2] || 0], given: parts.length };
}

// The first version past every version matching the first `given` numbers.
function bump(v, given) {
  if (given === 1) return [v[0] + 1, 0, 0];
  if (given === 2) return [v[0], v[1] + 1, 0];
  return [v[0], v[1], v[2] + 1];
}

// One comparator -> bounds [op, version] with op one of >=, <, <=.
function bounds(op, text) {
  const { v, given } = partial(text);
  if (given === 0) return op === '<' || op === '>' ? [['<', [0, 0, 0]]] : [];
  switch (op) {
    case '>=': return [['>=', v]];
    case '>': return given === 3 ? [['>', v]] : [['>=', bump(v, given)]];
    case '<': return [['<', v]];
    case '<=': return given === 3 ? [['<=', v]] : [['<', bump(v, given)]];
    case '~': case '~>': return [['>=', v], ['<', bump(v, Math.min(given, 2))]];
    case '^': {
      const lead = v[0] > 0 || given === 1 ? 1 : v[1] > 0 || given === 2 ? 2 : 3;
      return [['>=', v], ['<', bump(v, lead)]];
    }
    default: return given === 3 ? [['>=', v], ['<=', v]] : [['>=', v], ['<', bump(v, given)]];
  }
}

/** A range ("^20.19.0 || >=22.12.0") -> alternatives, each a list of bounds. */
export function parseRange(range) {
  return String(range).split('||').map((alt) => {
    const text = alt.trim().replace(/(>=|<=|~>|[<>=^~])\s+/g, '$1');
    const hyphen = /^(\S+)\s+-\s+(\S+)$/.exec(text);
    if (hyphen) return [...bounds('>=', hyphen[1]), ...bounds('<=', hyphen[2])];
    if (!text) return [];
    return text.split(/\s+/).flatMap((c) => {
      const m = /^(>=|<=|~>|[<>=^~])?(.*)$/.exec(c);
      return bounds(m[1] || '=', m[2]);
    });
  });
}

function holds([op, b], v) {
  const c = compare(v, b);
  return op === '>=' ? c >= 0 : op === '>' ? c > 0 : op === '<' ? c < 0 : c <= 0;
}

export function satisfies(version, range) {
  const v = typeof version === 'string' ? parseVersion(version) : version;
  if (!v) return false;
  return parseRange(range).some((alt) => alt.every((b) => holds(b, v)));
}

// npm's os/cpu lists: names to admit, or "!name" to refuse.
function admits(list, value) {
  if (!Array.isArray(list) || list.length === 0) return true;
  if (list.includes(`!${value}`)) return false;
  const positive = list.filter((x) => !String(x).startsWith('!'));
  return positive.length === 0 || positive.includes(value);
}

/**
 * The Node ranges of the lockfile's packages that npm installs on this
 * platform: [{range, packages: [name, ...]}], one entry per distinct range.
 */
export function nodeRanges(lock, platform, arch) {
  const byRange = new Map();
  for (const [path, pkg] of Object.entries(lock.packages || {})) {
    const range = pkg.engines && pkg.engines.node;
    if (!range || !admits(pkg.os, platform) || !admits(pkg.cpu, arch)) continue;
    const name = path === '' ? lock.name || '(root)' : path.replace(/^.*node_modules\//, '');
    if (!byRange.has(range)) byRange.set(range, []);
    byRange.get(range).push(name);
  }
  // The project's own dependencies first: those are the names a reader knows.
  const root = (lock.packages && lock.packages['']) || {};
  const direct = new Set(Object.keys({ ...root.dependencies, ...root.devDependencies }));
  const rank = (name) => (direct.has(name) ? 0 : 1);
  return [...byRange].map(([range, packages]) => ({ range, packages: packages.sort((a, b) => rank(a) - rank(b)) }))
    .sort((a, b) => rank(a.packages[0]) - rank(b.packages[0]));
}

export const fitsAll = (version, ranges) => ranges.every((r) => satisfies(version, r.range));

/** The lowest version that every range admits, or null when they share none. */
export function lowestFitting(ranges) {
  const candidates = [[0, 0, 0]];
  for (const { range } of ranges)
    for (const alt of parseRange(range))
      for (const [op, v] of alt) {
        if (op === '>=') candidates.push(v);
        if (op === '>') candidates.push([v[0], v[1], v[2] + 1]);
      }
  candidates.sort(compare);
  return candidates.find((v) => fitsAll(v, ranges)) || null;
}

/**
 * The Node release to bring: the oldest release line (an even, long-term
 * line where one fits) that every range admits, at its newest release.
 */
export function pickNode(versions, ranges) {
  const fitting = versions.filter((t) => /^\d+\.\d+\.\d+$/.test(t)).map(parseVersion)
    .filter((v) => fitsAll(v, ranges));
  if (fitting.length === 0) return null;
  const majors = [...new Set(fitting.map((v) => v[0]))].sort((a, b) => a - b);
  const even = majors.filter((m) => m % 2 === 0);
  const major = even.length ? even[0] : majors[0];
  return format(fitting.filter((v) => v[0] === major).sort(compare).pop());
}

/** The newest npm whose own engines admit `node`: [{version, node}] -> version. */
export function pickNpm(releases, node) {
  const fitting = releases.filter((r) => /^\d+\.\d+\.\d+$/.test(r.version) && (!r.node || satisfies(node, r.node)))
    .map((r) => parseVersion(r.version)).sort(compare);
  return fitting.length ? format(fitting.pop()) : null;
}

/** The ranges `version` falls outside of, with a few of their packages, for a message. */
export function unmet(version, ranges) {
  return ranges.filter((r) => !satisfies(version, r.range))
    .map((r) => `${r.packages.slice(0, 3).join(', ')}${r.packages.length > 3 ? ` and ${r.packages.length - 3} more` : ''}: ${r.range}`);
}
