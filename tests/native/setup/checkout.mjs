// Helpers of the set-up checks: a copy of this checkout to run make in, the
// environment a make run started from a test gets, and Debian's own Node 18
// unpacked into a temporary folder (no root changes).
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const SOURCE = fileURLToPath(new URL('../../..', import.meta.url));

export function run(cmd, args, opts = {}) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20, timeout: 600_000, ...opts });
  if (r.error) throw r.error;
  return { ...r, output: `${r.stdout}${r.stderr}` };
}

function must(cmd, args, opts) {
  const r = run(cmd, args, opts);
  if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')} failed (${r.status}):\n${r.output}`);
  return r.stdout;
}

/** The checkout's files (tracked and new, not ignored) copied into a fresh folder. */
export function copyCheckout(prefix) {
  const dest = mkdtempSync(join(tmpdir(), prefix));
  const files = must('git', ['-C', SOURCE, 'ls-files', '-z', '-c', '-o', '--exclude-standard'])
    .split('\0').filter((f) => f && existsSync(join(SOURCE, f)));
  const list = join(dest, '.files');
  writeFileSync(list, files.join('\0'));
  must('bash', ['-c', 'tar -C "$1" --null -T "$2" -cf - | tar -C "$3" -xf -', 'copy', SOURCE, list, dest]);
  return dest;
}

/** The environment for a make run of its own: no parent make's flags, PATH as given. */
export function makeEnv(path, extra = {}) {
  const env = { ...process.env, PATH: path, ...extra };
  for (const k of ['MAKEFLAGS', 'MFLAGS', 'MAKELEVEL', 'MAKEOVERRIDES', 'BUILD', 'TEST_BUILD']) delete env[k];
  return env;
}

/** PATH without any checkout's build/node/bin, so the Node found is the machine's. */
export const machinePath = () => process.env.PATH.split(':').filter((p) => p && !/\/build\/node\/bin\/?$/.test(p)).join(':');

// Debian's newest nodejs 18 and the libnode and node-* packages it depends
// on (Debian's Node loads some of its own modules from those), as
// "name=version" download specs.
function debianNodeSpecs() {
  const madison = must('apt-cache', ['madison', 'nodejs']);
  const version = madison.split('\n').map((l) => (l.split('|')[1] || '').trim()).find((v) => v.startsWith('18.'));
  if (!version) throw new Error("Debian's nodejs 18 is not in the apt lists (apt-get update first)");
  const specs = new Map([['nodejs', version]]);
  const queue = ['nodejs'];
  while (queue.length) {
    const name = queue.shift();
    const spec = specs.get(name) ? `${name}=${specs.get(name)}` : name;
    const stanza = must('apt-cache', ['show', spec]).split('\n\n')[0];
    const depends = (/^Depends: (.*)$/m.exec(stanza) || [])[1] || '';
    for (const dep of depends.split(',')) {
      const m = /^\s*([a-z0-9.+-]+)(?::any)?(?:\s*\(\s*=\s*([^)\s]+)\s*\))?/.exec(dep.split('|')[0]);
      if (!m || !/^(libnode\d+|node-)/.test(m[1]) || specs.has(m[1])) continue;
      specs.set(m[1], m[2] || '');
      queue.push(m[1]);
    }
  }
  return [...specs].map(([n, v]) => (v ? `${n}=${v}` : n));
}

const BUILTIN_DIR = '/usr/share/nodejs';

/**
 * Debian's Node 18, unpacked with dpkg-deb into a temporary folder. It reads
 * some built-in modules from /usr/share/nodejs; that path is compiled in, so
 * the unpacked copy's is rewritten to the temporary folder, of the same length.
 * Returns {dir, bin}: bin holds `node`.
 */
export function debianNode18() {
  const dir = mkdtempSync('/tmp/dwn18-');
  if (dir.length !== BUILTIN_DIR.length) throw new Error(`temporary folder ${dir} is not ${BUILTIN_DIR.length} characters long`);
  const debs = join(dir, '_debs');
  const root = join(dir, '_root');
  mkdirSync(debs);
  must('apt-get', ['download', '-q', ...debianNodeSpecs()], { cwd: debs });
  for (const deb of readdirSync(debs)) must('dpkg-deb', ['-x', join(debs, deb), root]);
  for (const name of readdirSync(join(root, BUILTIN_DIR))) renameSync(join(root, BUILTIN_DIR, name), join(dir, name));

  const libdir = readdirSync(join(root, 'usr/lib')).map((d) => join(root, 'usr/lib', d))
    .find((d) => existsSync(d) && readdirSync(d).some((f) => f.startsWith('libnode.so')));
  if (!libdir) throw new Error('no libnode in the unpacked packages');
  for (const file of readdirSync(libdir).filter((f) => f.startsWith('libnode.so')).map((f) => join(libdir, f))) {
    const bytes = readFileSync(file);
    const from = Buffer.from(`${BUILTIN_DIR}/`);
    const to = Buffer.from(`${dir}/`);
    for (let i = bytes.indexOf(from); i >= 0; i = bytes.indexOf(from, i + from.length)) to.copy(bytes, i);
    writeFileSync(file, bytes);
  }
  const bin = join(dir, '_bin');
  mkdirSync(bin);
  writeFileSync(join(bin, 'node'),
    `#!/bin/sh\nLD_LIBRARY_PATH=${libdir}\${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} exec ${root}/usr/bin/node "$@"\n`);
  chmodSync(join(bin, 'node'), 0o755);
  return { dir, bin };
}
