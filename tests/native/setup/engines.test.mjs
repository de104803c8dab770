// Reading the lockfile's Node ranges and choosing the Node (and npm) to bring.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { lowestFitting, nodeRanges, pickNode, pickNpm, satisfies } from '../../../tools/node/engines.mjs';

const ranges = (...list) => list.map((range) => ({ range, packages: ['x'] }));

describe('a version against a range', () => {
  const cases = [
    ['20.19.0', '^20.19.0 || >=22.12.0', true],
    ['20.18.9', '^20.19.0 || >=22.12.0', false],
    ['21.7.3', '^20.19.0 || >=22.12.0', false],
    ['22.12.0', '^20.19.0 || >=22.12.0', true],
    ['v18.20.4', '>=18', true],
    ['20.0.0', '>= 20', true],
    ['19.9.9', '>= 20', false],
    ['20.5.1', '20 || >=22', true],
    ['21.1.0', '20 || >=22', false],
    ['13.7.0', '^13.7', true],
    ['13.6.9', '^13.7', false],
    ['14.0.0', '^13.7', false],
    ['0.2.5', '^0.2.3', true],
    ['0.3.0', '^0.2.3', false],
    ['0.0.4', '^0.0.3', false],
    ['1.2.9', '~1.2.3', true],
    ['1.3.0', '~1.2.3', false],
    ['12.22.7', '>=v12.22.7', true],
    ['2.9.0', '1.2.3 - 2', true],
    ['3.0.0', '1.2.3 - 2', false],
    ['1.2.2', '1.2.3 - 2', false],
    ['5.0.0', '*', true],
    ['20.9.0', '>20', false],
    ['21.0.0', '>20', true],
    ['20.0.1', '>20.0.0', true],
    ['20.99.0', '<=20', true],
    ['21.0.0', '<=20', false],
    ['20.19.0', '>=20.19.0 <21', true],
    ['21.0.0', '>=20.19.0 <21', false],
    ['20.19.0', '^20.19.0-rc.1', true],
  ];
  for (const [version, range, expected] of cases)
    it(`${version} ${expected ? 'fits' : 'misses'} ${range}`, () => assert.equal(satisfies(version, range), expected));
});

describe('the ranges of a lockfile', () => {
  const lock = {
    name: 'app',
    packages: {
      '': { dependencies: { vite: '^8' }, devDependencies: { jsdom: '^29' } },
      'node_modules/deep': { engines: { node: '^20.19.0 || >=22.12.0' } },
      'node_modules/vite': { engines: { node: '^20.19.0 || >=22.12.0' } },
      'node_modules/jsdom': { engines: { node: '>=20' } },
      'node_modules/a/node_modules/old': { engines: { node: '>=6' } },
      'node_modules/mac-only': { os: ['darwin'], engines: { node: '>=30' } },
      'node_modules/wasm-only': { cpu: ['wasm32'], engines: { node: '>=30' } },
      'node_modules/not-linux': { os: ['!linux'], engines: { node: '>=30' } },
      'node_modules/linux-x64': { os: ['linux'], cpu: ['x64', 'arm64'], engines: { node: '>=20.1' } },
      'node_modules/none': {},
    },
  };
  const got = nodeRanges(lock, 'linux', 'x64');

  it('leaves out packages npm does not install on this platform', () => {
    assert.deepEqual(got.map((r) => r.range).sort(), ['>=20', '>=20.1', '>=6', '^20.19.0 || >=22.12.0']);
  });
  it('names the project\'s own dependencies first', () => {
    assert.deepEqual(got[0].packages, ['vite', 'deep']);
    assert.ok(['vite', 'jsdom'].includes(got[1].packages[0]));
  });
});

describe('the lowest version every range admits', () => {
  const cases = [
    [['^20.19.0 || >=22.12.0', '>=18', '^20.0.0 || ^22.0.0 || >=24.0.0'], '20.19.0'],
    [['^20.19.0 || >=22.12.0', '^20.19.0 || ^22.13.0 || >=23.5.0', '>=21'], '22.13.0'],
    [['>20.1.2'], '20.1.3'],
    [['<18', '>=20'], null],
  ];
  for (const [list, expected] of cases)
    it(`${list.join(' & ')} -> ${expected}`, () => {
      const low = lowestFitting(ranges(...list));
      assert.equal(low && low.join('.'), expected);
    });
});

describe('the Node release to bring', () => {
  const versions = ['18.20.4', '20.18.0', '20.19.0', '20.20.2', '20.21.0-rc.1', '21.7.3', '22.24.0', '24.1.0', '25.1.0'];
  const cases = [
    ['the newest of the oldest line that fits', ['^20.19.0 || >=22.12.0'], '20.20.2'],
    ['a long-term line before an odd one', ['>=21'], '22.24.0'],
    ['an odd line when only that fits', ['>=25'], '25.1.0'],
    ['none when nothing fits', ['>=26'], null],
  ];
  for (const [what, list, expected] of cases)
    it(what, () => assert.equal(pickNode(versions, ranges(...list)), expected));

  it('with the newest npm that supports it', () => {
    const npm = [
      { version: '9.2.0' },
      { version: '11.21.3', node: '^20.17.0 || >=22.9.0' },
      { version: '12.2.3', node: '^22.22.2 || ^24.15.0 || >=26.0.0' },
      { version: '13.0.0-pre.1', node: '>=20' },
    ];
    assert.equal(pickNpm(npm, '20.20.2'), '11.21.3');
    assert.equal(pickNpm(npm, '24.15.0'), '12.2.3');
    assert.equal(pickNpm([{ version: '12.2.3', node: '>=22.22.2' }], '20.20.2'), null);
  });
});
