// Every readBody call of the bulk path is answered, within a bounded time,
// whatever its resource id: forged, freed, of a body another read is
// waiting on, read again at once, or not an id at all. A page that asks
// wrongly gets an error it can show, never a read that hangs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fixtureForFile, appForFile } from './perFile.mjs';

const fixture = fixtureForFile();
const app = appForFile();

// Sends the batch and answers, after `within` ms, every call with what it
// got so far ({answered, error?, bytes, last}); calls still unanswered then
// are listed as such.
const BATCH = `
  const [base, within, done] = arguments;
  const B = window.__DW_BULK__;
  const fetchBulk = (url) => new Promise((resolve) =>
    B.fetch(JSON.stringify({ method: 'GET', url, headers: [] }), (error, head, bytes, last) =>
      resolve({ error, rid: head ? JSON.parse(head).rid : 0, bytes: bytes ? bytes.byteLength : 0, last })));
  const calls = [];
  const read = (what, rid) => {
    const call = { what, answered: false };
    calls.push(call);
    try {
      B.readBody(rid, (error, bytes, last) => {
        Object.assign(call, { answered: true, error: error ?? null, bytes: bytes ? bytes.byteLength : 0, last: !!last });
      });
    } catch (e) {
      Object.assign(call, { answered: true, thrown: String(e && e.message || e) });
    }
  };
  (async () => {
    const small = await fetchBulk(base + '/files/large?size=1000');
    const stalled = await fetchBulk(base + '/files/stall?size=100000&after=1024&length=0');
    const ahead = await fetchBulk(base + '/files/stall?size=' + (8 << 20) + '&after=1024');
    for (const rid of [987654321, 2 ** 40 + 7, 2 ** 53 - 1]) read('forged', rid);
    for (let i = 0; i < 3; i++) read('freed', small.rid);
    for (let i = 0; i < 3; i++) read('waited on', stalled.rid);  // the first waits for the body; the others are refused
    for (let i = 0; i < 3; i++) read('read ahead', ahead.rid);   // the same, for a body read ahead of the page
    for (const rid of [0, -1, 1.5, NaN, 2 ** 53]) read('no id', rid);
    window.__dwReads = calls;
    setTimeout(() => done({ small, stalled, ahead, calls }), within);
  })().catch((e) => done({ error: String(e) }));
`;

test('readBody answers forged, freed, repeated and malformed ids with errors, at once', async () => {
  const { session } = app;
  await session.waitFor('return typeof window.__DW_BULK__?.readBody === "function"');
  const base = `http://127.0.0.1:${fixture.ports.proxy}`;
  const r = await session.executeAsync(BATCH, base, 2000);
  assert.equal(r.error, undefined, r.error);
  assert.equal(r.small.last, true, 'the small body came whole, and its id is freed');
  assert.deepEqual(r.calls.filter((c) => c.thrown), [], 'no call throws: each is answered through its callback');
  // The first read of each stalled body waits for it; every other call is answered with an error.
  assert.deepEqual(r.calls.filter((c) => !c.answered).map((c) => c.what), ['waited on', 'read ahead']);
  const expected = {
    forged: /^resource id \d+ is invalid$/,
    freed: new RegExp(`^resource id ${r.small.rid} is invalid$`),
    'waited on': new RegExp(`^a read of response ${r.stalled.rid} is pending already$`),
    'read ahead': /^a read of this body is pending already$/,
    'no id': /^readBody needs a resource id \(a whole number from 1 to 2\^53 - 1\)$/,
  };
  for (const c of r.calls.filter((c) => c.answered)) assert.match(String(c.error), expected[c.what], c.what);
  assert.equal(r.calls.filter((c) => c.answered).length, r.calls.length - 2);

  // Once the bodies come, the reads that waited for them are answered too.
  assert.equal(await fixture.releaseStalled({ count: 2 }), 2);
  await session.waitFor('return window.__dwReads.every((c) => c.answered)', { timeout: 10000 });
  const waited = await session.execute('return window.__dwReads.filter((c) => !c.error)');
  assert.equal(waited.length, 2);
  for (const c of waited) assert.ok(c.bytes > 0, `${c.what}: bytes came`);
});

// A body read ahead for the page before a reload is not the new page's: its
// read is refused, and the old page's room is never handed to the new one.
test("a read of a body another page had read ahead is refused", async () => {
  const { session } = app;
  const base = `http://127.0.0.1:${fixture.ports.proxy}`;
  const rid = await session.executeAsync(`
    const [url, done] = arguments;
    window.__DW_BULK__.fetch(JSON.stringify({ method: 'GET', url, headers: [] }), (error, head, room) => {
      // Marks the end of the room made for the body, to know it again.
      if (room) new Uint8Array(room.buffer)[room.buffer.byteLength - 1] = 0xab;
      done(head ? JSON.parse(head).rid : error);
    });
  `, `${base}/files/stall/old.bin?size=${8 << 20}&after=${3 << 20}`);
  assert.ok(Number.isInteger(rid), String(rid));
  await session.execute('window.__dwBeforeReload = true; location.reload(); return true');
  await session.waitFor(
    'return !window.__dwBeforeReload && document.readyState === "complete" && typeof window.__DW_BULK__?.readBody === "function"',
  );
  const got = await session.executeAsync(`
    const [rid, done] = arguments;
    window.__DW_BULK__.readBody(rid, (error, bytes, last) => done({
      failed: error,
      bytes: bytes ? bytes.byteLength : 0,
      oldRoom: !!bytes && new Uint8Array(bytes.buffer)[bytes.buffer.byteLength - 1] === 0xab,
    }));
  `, rid);
  // Refused while the earlier page's reading ahead is still there; once the
  // engine has collected that page, the host answers the read like any other
  // (into an array of the new page's own). Never the old page's room.
  assert.equal(got.oldRoom, false, 'the old page\'s room is not handed over');
  if (got.failed !== null) assert.equal(got.failed, `resource id ${rid} belongs to another page`);
  else assert.ok(got.bytes > 0);
  await fixture.releaseStalled({ path: '/files/stall/old.bin' });
});
