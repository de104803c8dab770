import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import { callCommand, RECORD_EVENTS } from './channel-client.mjs';

const fixture = fixtureForFile();

test('a download started from the page streams into the Downloads folder and reports its events', async () => {
  const app = await launchApp();
  try {
    const { session, home } = app;
    await session.execute(RECORD_EVENTS);
    const url = `http://127.0.0.1:${fixture.ports.proxy}/files/slow?size=600000&rate=400000`;
    const dest = join(home, 'Downloads', 'Driftwell', 'Other', 'sample.bin');
    const started = await callCommand(session, 'downloads_start', { url, destPath: dest, id: 'e2e-1' });
    assert.deepEqual(started, { ok: true, value: 'e2e-1' });
    const events = await session.waitFor(
      'const e = window.__dwEvents.filter((x) => x.payload && x.payload.id === "e2e-1"); return e.some((x) => x.name !== "downloads://progress") && e;',
      { timeout: 30000 },
    );
    const names = events.map((e) => e.name);
    assert.equal(names.at(-1), 'downloads://completed', JSON.stringify(events.at(-1)));
    assert.ok(names.filter((n) => n === 'downloads://progress').length >= 2, names.join(','));
    const last = events.at(-1).payload;
    assert.equal(last.total_bytes, 600000);
    assert.equal(last.path, dest);
    assert.equal(statSync(dest).size, 600000);
    assert.ok(!existsSync(`${dest}.part`));

    const unknown = await callCommand(session, 'downloads_cancel', { id: 'nope' });
    assert.deepEqual(unknown, { ok: false, message: 'unknown download id' });

    const outside = await callCommand(session, 'downloads_start', { url, destPath: '/etc/driftwell-test.bin', id: 'e2e-2' });
    assert.equal(outside.ok, true);
    const failed = await session.waitFor(
      'return window.__dwEvents.find((x) => x.payload && x.payload.id === "e2e-2" && x.name === "downloads://failed")',
    );
    assert.match(failed.payload.error, /Downloads folder/);
    assert.ok(!existsSync('/etc/driftwell-test.bin'));
  } finally {
    await app.close();
  }
});
