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
  const loaded = await callCommand(session, 'store|load', { path: 'app-data.json' });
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

// Sends one call with a body of `size` bytes (stating its length when
// `announce` is given), with the page's fetch or with XMLHttpRequest, while
// small calls go out one after another from before it until after its
// answer; answers what it got (`from`: "host" when the host answered,
// "page" when the page's process did, "none" when the request failed) and
// how long each small call waited.
const OVERSIZED = `
  const [rid, size, announce, via, done] = arguments;
  const url = (command, length) => 'ipc://localhost/' + encodeURIComponent(command) + '?key=' +
    encodeURIComponent(window.__DW_IPC_KEY__) + '&kind=json' + (length === null ? '' : '&length=' + length);
  const send = (command, body, length = null) => fetch(url(command, length), { method: 'POST', body })
    .then(async (r) => ({ status: r.status, text: await r.text(), from: r.url ? 'host' : 'page' }));
  const post = (command, body, length = null) => new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    xhr.open('POST', url(command, length));
    xhr.onload = () => resolve({ status: xhr.status, text: xhr.responseText, from: 'host' });
    xhr.onerror = () => resolve({ status: xhr.status, text: '', from: 'none' });
    xhr.send(body);
  });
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
      small.push({ ...answer, began, ended: performance.now() });
    }
  };
  const looping = loop();
  setTimeout(() => {
    const sent = performance.now();
    const big = (via === 'xhr' ? post : send)('store|set', body, announce)
      .then((answer) => ({ ...answer, sent, answered: performance.now() }))
      .finally(() => setTimeout(() => { over = true; }, 300));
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
      small.push({ value, began, ended: performance.now() });
    }
  };
  const looping = loop();
  setTimeout(() => {
    const sent = performance.now();
    const big = invoke('store|set', { rid, key: 'huge', value })
      .then(() => 'stored', (e) => e.message)
      .then((text) => ({ text, sent, answered: performance.now() }))
      .finally(() => setTimeout(() => { over = true; }, 300));
    Promise.all([big, looping]).then(([answer]) => done({ answer, small })).catch((e) => done({ failed: String(e) }));
  }, 200);
`;

// Sets `key` with a small call, stating its length or not, sent with the
// page's fetch, a fetch of a Request, the fetch of a frame of the page (which
// the extension leaves as it is) or XMLHttpRequest; answers its status, or
// how it failed.
const SMALL_CALL = `
  const [rid, key, via, announce, done] = arguments;
  const body = JSON.stringify({ rid, key, value: 'small' });
  const url = 'ipc://localhost/store%7Cset?key=' + encodeURIComponent(window.__DW_IPC_KEY__) + '&kind=json' +
    (announce ? '&length=' + body.length : '');
  const answered = (p) => p.then((r) => done({ status: r.status }), (e) => done({ failed: e.name }));
  if (via === 'fetch') answered(fetch(url, { method: 'POST', body }));
  else if (via === 'request') answered(fetch(new Request(url, { method: 'POST', body })));
  else if (via === 'frame') {
    const frame = document.createElement('iframe');
    document.body.append(frame);
    answered(frame.contentWindow.fetch(url, { method: 'POST', body }).finally(() => frame.remove()));
  } else {
    const xhr = new XMLHttpRequest();
    xhr.open('POST', url);
    xhr.onload = () => done({ status: xhr.status });
    xhr.onerror = () => done({ failed: 'error event' });
    xhr.send(body);
  }
`;

test('a call that states no length never leaves the page, unless the page\'s fetch can state it', async () => {
  const { session } = app;
  const loaded = await callCommand(session, 'store|load', { path: 'app-data.json' });
  assert.equal(loaded.ok, true, loaded.message);
  const rid = loaded.value.rid;
  const cases = [
    { via: 'fetch', unstated: { status: 200 } },
    { via: 'request', unstated: { failed: 'TypeError' } },
    { via: 'frame', unstated: { failed: 'TypeError' } },
    { via: 'xhr', unstated: { failed: 'error event' } },
  ];
  for (const c of cases) {
    for (const announce of [false, true]) {
      const key = `${c.via}-${announce ? 'stated' : 'unstated'}`;
      const r = await session.executeAsync(SMALL_CALL, rid, key, c.via, announce);
      const expected = announce ? { status: 200 } : c.unstated;
      assert.deepEqual(r, expected, key);
      const stored = expected.status === 200;
      assert.deepEqual(await callCommand(session, 'store|get', { rid, key }), { ok: true, value: stored ? ['small', true] : [null, false] }, key);
    }
  }
});

const WARM_UP = `
  const [done] = arguments;
  const body = new Uint8Array(256 << 20).fill(0x78);
  const url = 'ipc://localhost/app%7Cversion?key=' + encodeURIComponent(window.__DW_IPC_KEY__) + '&kind=json';
  const until = performance.now() + 1000;
  (async () => {
    while (performance.now() < until) await fetch(url, { method: 'POST', body: '{}' });
    done(body.length);
  })();
`;

// The small calls that were under way while the big call was (from its
// sending until 300 ms after its answer), and the longest wait among them.
function waits({ answer, small }) {
  const during = small.filter((s) => s.ended >= answer.sent && s.began <= answer.answered + 300);
  assert.ok(during.length >= 1, 'small calls were answered meanwhile');
  const longest = Math.max(...during.map((s) => s.ended - s.began));
  return `${during.length} small calls meanwhile, the longest waited ${Math.round(longest)} ms`;
}

// The longest wait of a small call while a 256 MiB call is refused, on each
// way a call can take (printed, not asserted: tests hold no timings). The
// page's fetch and its bridge answer an oversized call before it is sent;
// XMLHttpRequest passes the page's fetch by, so only the rule where a call
// leaves the page holds there: a call stating no length, or one over the
// cap, never leaves; one that states a small length and carries 256 MiB is
// carried to the host by WebKit whole (the wait it costs is WebKit's copy),
// and the host reads no more of it than a byte past what it stated.
test('a 256 MiB call is refused before it is sent, or read no further than it states, while small calls are answered', async (t) => {
  const { session } = app;
  const loaded = await callCommand(session, 'store|load', { path: 'app-data.json' });
  assert.equal(loaded.ok, true, loaded.message);
  const rid = loaded.value.rid;
  // The page has booted, and has made a 256 MiB array once: its process is
  // busy for a while after its first (small calls waited up to 0.6 s with no
  // other call made), which is not the calls' doing.
  await session.waitFor('return !!window.__DW_TEST_DATA__');
  await session.executeAsync(WARM_UP);
  // WebKit carries a body that lies about its length whole: on a busy machine
  // that case alone took 23 s, near the driver's 30 s for a script.
  await session.cmd('POST', '/timeouts', { script: 180000 });
  const larger = { status: 400, text: 'command store|set refused: its body is larger than 64 MiB' };
  const longer = { status: 400, text: 'command store|set refused: its body is longer than the 100 bytes it announced' };
  const failed = { status: 0, text: '' };
  const big = 256 << 20;
  const cases = [
    { what: 'fetch stating its length', via: 'fetch', size: big, announce: big, answer: { ...larger, from: 'page' } },
    { what: 'fetch stating no length', via: 'fetch', size: big, announce: null, answer: { ...larger, from: 'page' } },
    { what: 'fetch longer than it states', via: 'fetch', size: big, announce: 100, answer: { ...longer, from: 'page' } },
    { what: 'XMLHttpRequest stating its length', via: 'xhr', size: big, announce: big, answer: { ...failed, from: 'none' } },
    { what: 'XMLHttpRequest stating no length', via: 'xhr', size: big, announce: null, answer: { ...failed, from: 'none' } },
    { what: 'XMLHttpRequest longer than it states', via: 'xhr', size: 4096, announce: 100, answer: { ...longer, from: 'host' } },
    { what: 'XMLHttpRequest longer than it states', via: 'xhr', size: big, announce: 100, answer: { ...longer, from: 'host' } },
  ];
  for (const c of cases) {
    const r = await session.executeAsync(OVERSIZED, rid, c.size, c.announce, c.via);
    assert.equal(r.error, undefined, r.error);
    const { sent, answered, ...answer } = r.answer;
    assert.deepEqual(answer, c.answer, c.what);
    for (const s of r.small) assert.deepEqual([s.status, s.text], [200, '"0.1.46"']);
    const from = c.answer.from === 'none' ? 'failed request' : c.answer.from;
    t.diagnostic(`${c.what} (${c.size} bytes): answered by the ${from} in ${Math.round(answered - sent)} ms; ${waits(r)}`);
  }
  const bridged = await session.executeAsync(THROUGH_BRIDGE, rid, big);
  assert.equal(bridged.failed, undefined, bridged.failed);
  assert.equal(bridged.answer.text, larger.text);
  for (const s of bridged.small) assert.equal(s.value, '0.1.46');
  t.diagnostic(`through the page's bridge (${big} bytes): ${waits(bridged)}`);
  assert.deepEqual(await callCommand(session, 'store|get', { rid, key: 'huge' }), { ok: true, value: [null, false] });
});
