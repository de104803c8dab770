// The page's last writes land: with usage statistics on, the session's end
// is written when the window closes and when the page reloads, so the store
// file's totalSeconds is above 0 afterwards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { launchApp, makeHome, storeFile, waitScale } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function storedStats(home) {
  const file = storeFile(home);
  if (!existsSync(file)) return null;
  try {
    const value = JSON.parse(readFileSync(file, 'utf8'))['driftwell-stats-v1'];
    return (typeof value === 'string' ? JSON.parse(value) : value)?.state ?? null;
  } catch {
    return null; // caught between the temporary file and its rename
  }
}

async function waitForStats(home, check, timeout = 10000) {
  const end = Date.now() + timeout * waitScale();
  let last = null;
  while (Date.now() < end) {
    last = storedStats(home);
    if (last && check(last)) return last;
    await sleep(100);
  }
  assert.fail(`the store file's statistics never matched: ${JSON.stringify(last)}`);
}

// Opens the app, turns tracking on and lets a session run for a few seconds.
async function trackedApp() {
  const home = makeHome();
  const app = await launchApp({ home });
  await app.session.waitFor('return !!window.__DW_TEST__');
  await app.session.executeAsync('const done = arguments[0]; window.__DW_TEST__.ready().then(() => done(true));');
  await app.session.execute('window.__DW_TEST__.stores.stats.getState().setTrackingEnabled(true); return true;');
  await waitForStats(home, (s) => s.trackingEnabled === true && s.totalSessions === 1);
  await sleep(2500);
  return { app, home };
}

test('closing the window saves the running session', async () => {
  const { app, home } = await trackedApp();
  try {
    assert.equal(storedStats(home).totalSeconds, 0);
    await app.session.closeWindow();
    const stats = await waitForStats(home, (s) => s.totalSeconds > 0);
    assert.ok(stats.totalSeconds >= 2 && stats.totalSeconds < 60, `totalSeconds ${stats.totalSeconds}`);
  } finally {
    await app.close();
  }
});

test('reloading the page saves the running session', async () => {
  const { app, home } = await trackedApp();
  try {
    await app.session.refresh();
    const stats = await waitForStats(home, (s) => s.totalSeconds > 0);
    assert.ok(stats.totalSeconds >= 2 && stats.totalSeconds < 60, `totalSeconds ${stats.totalSeconds}`);
    // The reloaded page starts the next session.
    await waitForStats(home, (s) => s.totalSessions === 2);
  } finally {
    await app.close();
  }
});
