// Response bodies through the page's fetch in the real host: over the bulk
// path (the web process extension beside the executable) and, with the
// extension's folder refused, over the ipc scheme; each body checked by
// checksum. The bulk API exists only in our page's main frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { hostBinary, launchApp, testBuild } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const BIG = 16 * 1024 * 1024;
// The fixture's /files/large pattern, summed as the page's hook sums it.
function expectedSum(size) {
  let sum = 0;
  for (let i = 0; i < size; i++) sum = (sum + (i % 251) * ((i % 7) + 1)) % 1000000007;
  return sum;
}

const fixture = fixtureForFile();

const CALL = `
  const [name, args, done] = arguments;
  Promise.resolve(window.__DW_TEST_DATA__[name](...args))
    .then((value) => done({ value: value === undefined ? null : value }), (e) => done({ message: String(e && e.message || e) }));
`;

async function checkBodies(app) {
  await app.session.waitFor('return !!window.__DW_TEST_DATA__');
  const page = (name, ...args) => app.session.executeAsync(CALL, name, args);
  const base = `http://127.0.0.1:${fixture.ports.proxy}/files/large?size=`;
  const big = await page('fetchBytes', base + BIG);
  assert.equal(big.message, undefined, big.message);
  assert.deepEqual(big.value, { status: 200, bytes: BIG, sum: expectedSum(BIG) });

  const sizes = Array.from({ length: 100 }, (_, i) => 50000 + i * 37);
  const many = await page('fetchMany', sizes.map((n) => base + n));
  assert.equal(many.message, undefined, many.message);
  assert.deepEqual(many.value, sizes.map((n) => ({ status: 200, bytes: n, sum: expectedSum(n) })));
  // Empty and chunked bodies end too.
  const empty = await page('fetchBytes', base + '0');
  assert.deepEqual(empty.value, { status: 200, bytes: 0, sum: 0 });
  const chunked = await page('fetchBytes', base + '300000&length=0');
  assert.deepEqual(chunked.value, { status: 200, bytes: 300000, sum: expectedSum(300000) });
}

test('bodies come over the bulk path byte for byte; the API is only in our main frame', async () => {
  const app = await launchApp();
  try {
    assert.equal(await app.session.execute('return typeof window.__DW_BULK__?.readBody'), 'function');
    await checkBodies(app);
    // At rest after its start and those reads, the page has asked the engine to collect.
    assert.equal(await app.session.execute('return typeof window.__DW_BULK__.collectGarbage'), 'function');
    await app.session.waitFor('return window.__dwRestCollections >= 1', { timeout: 15000 });

    // A frame of another (opaque) origin and a child frame of our own origin
    // (the policy admits no frame of our own pages, so both are written in place).
    const probe = async (attrs) => {
      await app.session.execute(`
        document.querySelectorAll('iframe.dw-probe').forEach((f) => f.remove());
        document.body.insertAdjacentHTML('beforeend', '<iframe class="dw-probe" ${attrs}></iframe>');
        return true;`);
      await app.session.waitFor('const f = document.querySelector("iframe.dw-probe"); return f && f.contentDocument !== undefined');
      await new Promise((r) => setTimeout(r, 500));
      await app.session.switchToFrame('iframe.dw-probe');
      const inFrame = await app.session.execute('return [String(location.href), typeof window.__DW_BULK__]');
      await app.session.switchToParentFrame();
      return inFrame;
    };
    // The frame's document is its own (about:srcdoc) or, where the host keeps
    // even that from loading, the frame's first empty one: neither has the API.
    for (const attrs of ['sandbox="allow-scripts"', '']) {
      const [href, api] = await probe(`${attrs} srcdoc="<p>probe</p>"`);
      assert.ok(['about:srcdoc', 'about:blank'].includes(href), href);
      assert.equal(api, 'undefined', attrs || 'same origin');
    }
    // A frame of one of our own pages is not loaded at all.
    const own = await probe('src="/app-icon.png"').catch(() => ['refused']);
    assert.notEqual(own[0], 'driftwell://localhost/app-icon.png');
    assert.equal(await app.session.execute('return typeof window.__DW_BULK__?.readBody'), 'function');
  } finally {
    await app.close();
  }
});

test('with the extension folder refused, bodies come over the ipc scheme and the host says so once', async () => {
  // A copy of the host whose web-extensions folder others may write to.
  const dir = mkdtempSync(join(tmpdir(), 'dw-nobulk-'));
  try {
    const binary = join(dir, 'driftwell');
    copyFileSync(hostBinary, binary);
    chmodSync(binary, 0o755);
    mkdirSync(join(dir, 'web-extensions'));
    copyFileSync(join(testBuild, 'web-extensions', 'driftwell-bulk.so'), join(dir, 'web-extensions', 'driftwell-bulk.so'));
    chmodSync(join(dir, 'web-extensions'), 0o775);
    const app = await launchApp({ binary });
    try {
      assert.equal(await app.session.execute('return typeof window.__DW_BULK__'), 'undefined');
      await checkBodies(app);
      const told = app.log.join('').split('\n').filter((l) => l.includes('bodies travel over the ipc scheme'));
      assert.deepEqual(told, [`driftwell: bodies travel over the ipc scheme (no bulk path): ${join(dir, 'web-extensions')} is writable by others`]);
    } finally {
      await app.close();
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// The one-message fetch of the bulk path, called as the bridge calls it: its
// request is checked as http|fetch's arguments are, and cancel drops it.
const BULK_FETCH = `
  const [request, done] = arguments;
  window.__DW_BULK__.fetch(request, (error, head, bytes, last) =>
    done(error !== null ? { failed: error } : { head: JSON.parse(head), bytes: bytes.byteLength, last }));
`;

test('a request in one bulk message is checked like http|fetch and can be cancelled', async () => {
  const app = await launchApp();
  try {
    const send = (request) => app.session.executeAsync(BULK_FETCH, request);
    const proxy = `http://127.0.0.1:${fixture.ports.proxy}`;
    const got = await send(JSON.stringify({ method: 'GET', url: `${proxy}/files/large?size=70000`, headers: [] }));
    assert.equal(got.failed, undefined, got.failed);
    assert.equal(got.head.status, 200);
    assert.ok(got.head.rid >= 1);
    assert.deepEqual([got.bytes, got.last], [70000, true]);
    const data = await send(JSON.stringify({ url: 'data:text/plain,abc' }));
    assert.deepEqual([data.head.status, data.bytes, data.last], [200, 3, true]);

    for (const [request, error] of [
      ['{', /^invalid JSON arguments for command `fetch`: /],
      ['[1]', /^invalid JSON arguments for command `fetch`: expected an object of named arguments, found a list$/],
      ['{}', /^invalid args `url` for command `fetch`/],
      [JSON.stringify({ url: 'http://outside.example/' }), /^url not allowed on the configured scope: /],
      [JSON.stringify({ url: 'file:///etc/passwd' }), /not supported/],
      ['['.repeat(300) + ']'.repeat(300), /^command http\|fetch refused: /],
    ]) {
      const refused = await send(request);
      assert.match(String(refused.failed), error, request.slice(0, 40));
    }

    // Cancelled while the body is awaited (the fixture sends the head and stalls).
    const cancelled = await app.session.executeAsync(`
      const [url, done] = arguments;
      const tag = window.__DW_BULK__.fetch(JSON.stringify({ url }), (error) => done(error));
      setTimeout(() => window.__DW_BULK__.cancel(tag), 300);
    `, `${proxy}/files/stall?size=100000&after=10`);
    assert.equal(cancelled, 'request cancelled');
  } finally {
    await app.close();
  }
});

// A long body's pieces are read ahead of the page into the room made for it:
// the page can still stop part way, a body that stalls is read whole once it
// goes on, and the next body comes whole.
test('a long body read ahead can be stopped part way, and one that stalls is read whole', async () => {
  const app = await launchApp();
  try {
    await app.session.waitFor('return !!window.__DW_TEST_DATA__');
    const page = (name, ...args) => app.session.executeAsync(CALL, name, args);
    const files = `http://127.0.0.1:${fixture.ports.proxy}/files`;
    const MiB = 1024 * 1024;

    const part = await page('fetchPart', `${files}/stall/a.bin?size=${BIG}&after=${6 * MiB}`, 4 * MiB);
    assert.equal(part.message, undefined, part.message);
    assert.equal(part.value.ended, 'AbortError');
    assert.ok(part.value.bytes >= 4 * MiB && part.value.bytes <= 6 * MiB, String(part.value.bytes));
    assert.equal(part.value.sum, expectedSum(part.value.bytes));

    const stalled = page('fetchBytes', `${files}/stall/b.bin?size=${8 * MiB + 5}&after=${3 * MiB}`);
    await new Promise((r) => setTimeout(r, 700));
    assert.equal(await fixture.releaseStalled({ path: '/files/stall/b.bin' }), 1);
    const whole = await stalled;
    assert.equal(whole.message, undefined, whole.message);
    assert.deepEqual(whole.value, { status: 200, bytes: 8 * MiB + 5, sum: expectedSum(8 * MiB + 5) });

    const next = await page('fetchBytes', `${files}/large?size=${BIG}`);
    assert.deepEqual(next.value, { status: 200, bytes: BIG, sum: expectedSum(BIG) });
  } finally {
    await app.close();
    await fixture.post('reset');
  }
});

// Bodies kept by the page, of sizes around the smallest one handed over in
// place and around page sizes, then more of about 1 MiB than the space lent
// for them holds at once, then long ones: each stays whole while the page
// keeps it, and the page may write to it.
async function checkKept(app, afterBatch = () => {}) {
  await app.session.waitFor('return !!window.__DW_TEST_DATA__');
  const page = (name, ...args) => app.session.executeAsync(CALL, name, args);
  const base = `http://127.0.0.1:${fixture.ports.proxy}/files/large?size=`;
  const MiB = 1024 * 1024;
  const edges = [256 * 1024 - 1, 256 * 1024, 256 * 1024 + 1, MiB, MiB + 1, 2 * MiB - 1];
  const many = Array.from({ length: 40 }, (_, i) => MiB + i * 4099);
  // Long bodies whose pieces go one after another into room made for them,
  // the last piece shorter than a page or not.
  const long = [16 * MiB, 8 * MiB + 5, 16 * MiB - 1];
  for (const sizes of [edges, many, many.slice().reverse(), long, long]) {
    const got = await page('fetchKept', sizes.map((n) => base + n));
    assert.equal(got.message, undefined, got.message);
    assert.deepEqual(got.value, sizes.map((n) => ({ bytes: n, sum: expectedSum(n), written: true })));
    afterBatch();
  }
  assert.equal(await app.session.execute('return window.__DW_TEST_DATA__.releaseKept()'), long.length);
}

// How many body files the app's web processes have mapped now.
function mappedBodyFiles(app) {
  let count = 0;
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[2]) !== app.group || !stat.includes('(WebKitWebProces')) continue;
      count += readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').filter((l) => l.includes('/memfd:driftwell-body')).length;
    } catch {}
  }
  return count;
}

test('bodies handed over in place, whole or piece by piece, stay whole while the page keeps them, and the page may write to them', async () => {
  const app = await launchApp();
  try {
    // The bodies of each batch are mapped, not copied: counted after each
    // batch, while the page still holds them (the engine is made to collect
    // once no request is on its way, so bodies it dropped could be gone).
    let mapped = 0;
    await checkKept(app, () => { mapped = Math.max(mapped, mappedBodyFiles(app)); });
    assert.ok(mapped > 0, 'body files are mapped into the page');
    assert.deepEqual(app.log.join('').split('\n').filter((l) => l.includes('not mapped')), []);
  } finally {
    await app.close();
  }
});

test('with the mapping turned off at start, the bulk suite passes with every body copied, and the host says so once', async () => {
  const app = await launchApp({ env: { DW_MAPPED_BODIES: '0' } });
  try {
    assert.equal(await app.session.execute('return typeof window.__DW_BULK__?.readBody'), 'function');
    await checkBodies(app);
    await checkKept(app);
    assert.equal(mappedBodyFiles(app), 0, 'no body file is mapped into the page');
    const told = app.log.join('').split('\n').filter((l) => l.includes('not mapped'));
    assert.deepEqual(told, ['driftwell: bodies are copied, not mapped: DW_MAPPED_BODIES=0']);
  } finally {
    await app.close();
  }
});
