// The README's set-up: its two commands, and every Debian package that
// `make deps` installs named in its list.
import { it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { SOURCE } from './checkout.mjs';

const readme = readFileSync(join(SOURCE, 'README.md'), 'utf8');
const setup = readme.slice(readme.indexOf('## Set-up'), readme.indexOf('\n## ', readme.indexOf('## Set-up') + 1));

it('has two set-up commands, make run and make test', () => {
  // Code blocks: lines indented by four after a blank line (list items' continued lines are not).
  const lines = setup.split('\n');
  const commands = lines.filter((l, i) => /^ {4}\S/.test(l) && i > 0 && lines[i - 1].trim() === '').map((l) => l.trim());
  assert.deepEqual(commands, ['make run', 'make test']);
});

it('names every package make deps installs', () => {
  const makefile = readFileSync(join(SOURCE, 'Makefile'), 'utf8').replace(/\\\n/g, ' ');
  const packages = /^APT_PACKAGES :=(.*)$/m.exec(makefile)[1].trim().split(/\s+/);
  assert.ok(packages.length > 10, packages.join(' '));
  const named = new Set(setup.match(/[a-z0-9][a-z0-9.+-]+/g));
  assert.deepEqual(packages.filter((p) => !named.has(p)), []);
});
