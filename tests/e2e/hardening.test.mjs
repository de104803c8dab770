import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp } from './harness.mjs';
import { callCommand } from './channel-client.mjs';

let app;
before(async () => {
  app = await launchApp();
});
after(async () => {
  await app?.close();
});

// Sends two hostile calls with raw bodies built in the page, one nested far
// too deep and one over the size cap, while small calls keep going out one
// after another; answers what each got.
const HOSTILE = `
  const [rid, done] = arguments;
  const send = (command, body) => {
    const url = 'ipc://localhost/' + encodeURIComponent(command) + '?key=' + encodeURIComponent(window.__DW_IPC_KEY__) + '&kind=json';
    return fetch(url, { method: 'POST', body }).then(async (r) => ({ status: r.status, text: await r.text() }));
  };
  const deep = '{"rid":' + rid + ',"key":"deep","value":' + '['.repeat(50000) + ']'.repeat(50000) + '}';
  const huge = '{"rid":' + rid + ',"key":"huge","value":"' + 'x'.repeat(65 * 1024 * 1024) + '"}';
  let finished = 0;
  const small = [];
  const loop = async () => {
    while (finished < 2) small.push(await send('app|version', '{}'));
  };
  const hostile = [send('store|set', deep), send('store|set', huge)].map((p) => p.finally(() => finished++));
  Promise.all([...hostile, loop()])
    .then(([d, h]) => done({ deep: d, huge: h, small }))
    .catch((e) => done({ error: String(e) }));
`;

test('an over-deep and an oversized call are refused with clear errors while other calls are answered', async () => {
  const { session } = app;
  const loaded = await callCommand(session, 'store|load', { path: 'hardening-e2e.json' });
  assert.equal(loaded.ok, true, loaded.message);
  const rid = loaded.value.rid;

  const r = await session.executeAsync(HOSTILE, rid);
  assert.equal(r.error, undefined, r.error);
  assert.deepEqual(r.deep, {
    status: 400,
    text: 'command store|set refused: JSON nested deeper than 256 levels is not accepted',
  });
  assert.deepEqual(r.huge, { status: 400, text: 'command store|set refused: its body is larger than 64 MiB' });
  assert.ok(r.small.length >= 1, 'calls sent meanwhile were answered');
  for (const s of r.small) assert.deepEqual(s, { status: 200, text: '"0.1.46"' });

  // The host is still there, and neither value was stored.
  for (const key of ['deep', 'huge']) {
    assert.deepEqual(await callCommand(session, 'store|get', { rid, key }), { ok: true, value: [null, false] });
  }
  const deepest = JSON.parse('['.repeat(200) + ']'.repeat(200));
  assert.deepEqual(await callCommand(session, 'store|set', { rid, key: 'ok', value: deepest }), { ok: true, value: null });
  assert.deepEqual(await callCommand(session, 'store|get', { rid, key: 'ok' }), { ok: true, value: [deepest, true] });
});

// Sends one call with a body of `size` bytes (announcing its length when
// `announce` is given) while small calls go out one after another from
// before it until after its answer; answers what it got and how long each
// small call waited.
const OVERSIZED = `
  const [rid, size, announce, done] = arguments;
  const url = (command, length) => 'ipc://localhost/' + encodeURIComponent(command) + '?key=' +
    encodeURIComponent(window.__DW_IPC_KEY__) + '&kind=json' + (length === null ? '' : '&length=' + length);
  const send = (command, body, length = null) => fetch(url(command, length), { method: 'POST', body })
    .then(async (r) => ({ status: r.status, text: await r.text() }));
  const body = new Uint8Array(size).fill(0x78);
  const head = new TextEncoder().encode('{"rid":' + rid + ',"key":"huge","value":"');
  body.set(head, 0);
  body.set(new TextEncoder().encode('"}'), size - 2);
  let over = false;
  const small = [];
  const loop = async () => {
    while (!over) {
      const began = performance.now();
      const answer = await send('app|version', '{}');
      small.push({ ...answer, waited: performance.now() - began });
    }
  };
  const looping = loop();
  setTimeout(() => {
    const big = send('store|set', body, announce).finally(() => { over = true; });
    Promise.all([big, looping])
      .then(([answer]) => done({ answer, small }))
      .catch((e) => done({ error: String(e) }));
  }, 200);
`;

// The same through the page's own bridge, as the app makes its calls: it
// announces every body's length and refuses one over the cap itself, so the
// body never travels and the small calls meanwhile are not held up.
const THROUGH_BRIDGE = `
  const [rid, size, done] = arguments;
  const invoke = window.__DW_TEST_DATA__.invoke;
  const value = 'x'.repeat(size);
  let over = false;
  const small = [];
  const loop = async () => {
    while (!over) {
      const began = performance.now();
      const value = await invoke('app|version');
      small.push({ value, waited: performance.now() - began });
    }
  };
  const looping = loop();
  setTimeout(() => {
    const big = invoke('store|set', { rid, key: 'huge', value }).then(() => 'stored', (e) => e.message).finally(() => { over = true; });
    Promise.all([big, looping]).then(([answer]) => done({ answer, small })).catch((e) => done({ failed: String(e) }));
  }, 200);
`;

test('a 256 MiB call is refused by its announced length before it is read, and one longer than announced is cut off', async (t) => {
  const { session } = app;
  const loaded = await callCommand(session, 'store|load', { path: 'hardening-e2e.json' });
  assert.equal(loaded.ok, true, loaded.message);
  const rid = loaded.value.rid;
  const cases = [
    { what: 'announced', size: 256 << 20, announce: 256 << 20, text: 'command store|set refused: its body is larger than 64 MiB' },
    { what: 'not announced', size: 256 << 20, announce: null, text: 'command store|set refused: its body is larger than 64 MiB' },
    { what: 'longer than announced', size: 4096, announce: 100, text: 'command store|set refused: its body is longer than the 100 bytes it announced' },
  ];
  for (const c of cases) {
    const r = await session.executeAsync(OVERSIZED, rid, c.size, c.announce);
    assert.equal(r.error, undefined, r.error);
    assert.deepEqual(r.answer, { status: 400, text: c.text }, c.what);
    assert.ok(r.small.length >= 1, 'small calls were answered meanwhile');
    for (const s of r.small) assert.deepEqual([s.status, s.text], [200, '"0.1.46"']);
    const longest = Math.max(...r.small.map((s) => s.waited));
    t.diagnostic(`${c.what} (${c.size} bytes): ${r.small.length} small calls, the longest waited ${Math.round(longest)} ms`);
  }
  await session.waitFor('return !!window.__DW_TEST_DATA__');
  const bridged = await session.executeAsync(THROUGH_BRIDGE, rid, 256 << 20);
  assert.equal(bridged.failed, undefined, bridged.failed);
  assert.equal(bridged.answer, 'command store|set refused: its body is larger than 64 MiB');
  for (const s of bridged.small) assert.equal(s.value, '0.1.46');
  const longest = Math.max(...bridged.small.map((s) => s.waited));
  t.diagnostic(`through the page's bridge (${256 << 20} bytes): ${bridged.small.length} small calls, the longest waited ${Math.round(longest)} ms`);
  assert.deepEqual(await callCommand(session, 'store|get', { rid, key: 'huge' }), { ok: true, value: [null, false] });
});
