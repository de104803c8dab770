import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fixtureForFile, appForFile } from './perFile.mjs';

const fixture = fixtureForFile();
const app = appForFile({ testData: true });

// Runs one hook call in the page; answers {value} or {message}.
const CALL = `
  const [name, args, done] = arguments;
  Promise.resolve(window.__DW_TEST_DATA__[name](...args))
    .then((value) => done({ value: value === undefined ? null : value }), (e) => done({ message: String(e && e.message || e) }));
`;
const page = (name, ...args) => app.session.executeAsync(CALL, name, args);

test('granted commands answer and refused ones fail with the host\'s texts', async () => {
  assert.deepEqual(await page('invoke', 'app|version'), { value: '0.1.46' });
  assert.deepEqual(await page('invoke', 'app|name'), { value: 'Driftwell' });
  const cases = [
    ['fs|write_file', 'Command fs|write_file not allowed by ACL'],
    ['window|close', 'Command window|close not allowed by ACL'],
    ['sql|execute', 'Command sql|execute not allowed by ACL'],
    ['fs|scope-app-index', 'Command fs|scope-app-index not found'],
    ['downloads_pause', 'Command downloads_pause not found'],
  ];
  for (const [command, message] of cases) {
    const r = await page('invoke', command, {});
    assert.equal(r.message, message, command);
  }
  const missing = await page('invoke', 'downloads_start', { destPath: '/tmp/x' });
  assert.equal(missing.message, 'invalid args `url` for command `downloads_start`: command downloads_start missing required key url');
});

test('the page\'s fetch reads a 16 MiB body byte for byte and outside hosts are refused before sending', async () => {
  const size = 16 * 1024 * 1024;
  const r = await page('fetchBytes', `http://127.0.0.1:${fixture.ports.proxy}/files/large?size=${size}`);
  assert.equal(r.message, undefined, r.message);
  let sum = 0;
  for (let i = 0; i < size; i++) sum = (sum + (i % 251) * ((i % 7) + 1)) % 1000000007;
  assert.deepEqual(r.value, { status: 200, bytes: size, sum });

  const refused = await page('fetchBytes', 'https://example.com/private?q=1');
  assert.equal(refused.message, 'url not allowed on the configured scope: https://example.com/private?q=1');
});

test('a listener hears the host\'s events', async () => {
  const r = await app.session.executeAsync(`
    const done = arguments[0];
    const hook = window.__DW_TEST_DATA__;
    const seen = [];
    hook.listen('downloads://failed', (p) => seen.push(p)).then((unlisten) => {
      return hook.invoke('downloads_start', { url: 'ftp://127.0.0.1/x', destPath: '/etc/nope.bin', id: 'ev-1' }).then(() => {
        const t0 = Date.now();
        const wait = () => seen.length ? (unlisten(), done(seen)) : Date.now() - t0 > 10000 ? done('no event') : setTimeout(wait, 50);
        wait();
      });
    }).catch((e) => done(String(e)));
  `);
  assert.ok(Array.isArray(r), String(r));
  assert.equal(r[0].id, 'ev-1');
  assert.equal(typeof r[0].error, 'string');
});
