// Self-update end to end: the real host (a copy of it, since an installed
// update replaces the running executable) against the fixture's update feed.
// The fixture's package is a small shell script that appends a line to
// $DW_UPDATE_MARKER; after the restart that script is what runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { atSmallestWindow, hostBinary, launchApp, saveShot, storeFile, waitScale } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const OFFERED = '0.1.47';

const fixture = fixtureForFile();

// A private copy of the host and the marker path its update will write.
function copyHost() {
  const dir = mkdtempSync(join(tmpdir(), 'dw-upd-'));
  const binary = join(dir, 'driftwell');
  copyFileSync(hostBinary, binary);
  return { binary, marker: join(dir, 'update-ran'), original: readFileSync(binary) };
}

const CARD = 'const c = document.querySelector("[data-update-state]"); return c && { state: c.dataset.updateState, text: c.innerText };';

// Async script: records every text the card shows, clicks the named button,
// and answers the texts once `until` (a state, or a text) is reached.
const CLICK_AND_WATCH = `
  const [label, until, done] = arguments;
  const seen = [];
  // The card may already show what we wait for (a Retry starts from an error):
  // it only counts once the card has left the state it had at the click.
  const startState = document.querySelector('[data-update-state]')?.dataset.updateState;
  let left = false;
  const look = () => {
    const c = document.querySelector('[data-update-state]');
    if (!c) return false;
    const entry = c.dataset.updateState + ': ' + c.innerText.replace(/\\s+/g, ' ').trim();
    if (seen[seen.length - 1] !== entry) seen.push(entry);
    if (c.dataset.updateState !== startState) left = true;
    return left && (c.dataset.updateState === until || c.innerText.includes(until));
  };
  const observer = new MutationObserver(() => {
    if (look()) { observer.disconnect(); done(seen); }
  });
  observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  const button = [...document.querySelectorAll('[data-update-state] button')].find((b) => b.textContent.trim() === label);
  if (!button) { observer.disconnect(); done(['no button ' + label]); return; }
  button.click();
`;

const CLICK = `
  const [label] = arguments;
  const button = [...document.querySelectorAll('[data-update-state] button')].find((b) => b.textContent.trim() === label);
  if (!button) throw new Error('no button ' + label);
  button.click();
  return true;
`;

async function waitForFile(path, timeout = 20000) {
  const end = Date.now() + timeout * waitScale();
  while (Date.now() < end) {
    if (existsSync(path)) return readFileSync(path, 'utf8');
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${path} did not appear`);
}

function loggedEvents(home) {
  const file = JSON.parse(readFileSync(storeFile(home), 'utf8'));
  return JSON.parse(file['driftwell-updater-log-v1']).state.entries.map((e) => `${e.event}: ${e.message}`);
}

test('a newer version is offered, installed with progress, and the app restarts into it', async () => {
  await fixture.post('reset');
  const pkgPath = `/downloads/driftwell-${OFFERED}`;
  // The first download announces 4096 bytes, sends 512 and is held open.
  await fixture.post('fault', { path: pkgPath, partial: true, times: 1 });
  const host = copyHost();
  const app = await launchApp({ binary: host.binary, env: { DW_UPDATE_MARKER: host.marker } });
  try {
    const { session, home } = app;
    const offered = await session.waitFor(CARD, { timeout: 20000 });
    assert.equal(offered.state, 'available', offered.text);
    assert.match(offered.text, new RegExp(`Update ${OFFERED.replace(/\./g, '\\.')} available`));
    await saveShot(session, 'updater-available');

    await session.execute(CLICK, 'Update now');
    const held = await session.waitFor(`${CARD.replace('return c &&', 'return c && c.innerText.includes("13%") &&')}`, { timeout: 20000 });
    assert.equal(held.state, 'downloading');
    const bar = await session.execute('return document.querySelector("[data-update-state] [role=progressbar] > div").style.width');
    assert.equal(bar, '13%');
    await saveShot(session, 'updater-downloading');

    // Cut the held download: the card offers Retry, which downloads the same update in full.
    await fixture.post('reset');
    const failed = await session.waitFor(`${CARD.replace('return c &&', 'return c && c.dataset.updateState === "error" &&')}`, { timeout: 20000 });
    assert.match(failed.text, /Update failed: could not download the update/);
    await session.execute(CLICK, 'Retry');

    // The restart replaces the process with the installed "executable".
    const ran = await waitForFile(host.marker);
    assert.match(ran, new RegExp(`^driftwell-${OFFERED} \\d+ .*--automation`));
    const updates = `http://127.0.0.1:${fixture.ports.updates}`;
    const pkg = Buffer.from(await (await fetch(`${updates}${pkgPath}`)).arrayBuffer());
    assert.ok(readFileSync(host.binary).equals(pkg), 'the copied executable is now the package');
    // The log was saved before the process went.
    assert.deepEqual(loggedEvents(home).slice(0, 4), [
      'relaunch.start: Restarting app to apply update.',
      `install.done: Update ${OFFERED} installed.`,
      `install.start: Downloading ${OFFERED}.`,
      `install.error: ${failed.text.split('Update failed: ')[1].split('\n')[0]}`,
    ]);
  } finally {
    await app.close();
  }
});

test('a tampered package is refused with the error card and Retry, and nothing is replaced', async () => {
  await fixture.post('reset');
  await fixture.post('update', { mode: 'tampered' });
  const host = copyHost();
  const app = await launchApp({ binary: host.binary, env: { DW_UPDATE_MARKER: host.marker } });
  try {
    const { session } = app;
    const offered = await session.waitFor(`${CARD}`, { timeout: 20000 });
    assert.equal(offered.state, 'available', offered.text);

    await session.executeAsync(CLICK_AND_WATCH, 'Update now', 'error');
    const card = await session.execute(CARD);
    assert.equal(card.state, 'error');
    assert.match(card.text, /Update issue/);
    assert.match(card.text, /Update failed: .*signature/i);
    const buttons = await session.execute('return [...document.querySelectorAll("[data-update-state] button")].map((b) => b.textContent.trim())');
    assert.deepEqual(buttons.filter((b) => b === 'Retry' || b === 'Repair'), ['Retry', 'Repair']);
    await saveShot(session, 'updater-refused');

    // Retry downloads the same update again and is refused again.
    const again = await session.executeAsync(CLICK_AND_WATCH, 'Retry', 'Update failed:');
    assert.ok(again.some((s) => s.startsWith('downloading:')), again.join(' | '));
    assert.ok(readFileSync(host.binary).equals(host.original), 'the executable is unchanged');
    assert.ok(!existsSync(host.marker));
  } finally {
    await app.close();
    await fixture.post('reset');
  }
});

// Texts of the card cut short (an ellipsis or clipped): its title and line of
// text, each must show whole; its buttons must sit inside the window, and the
// card must not reach over the sidebar (whose own controls it would cover).
const CARD_CUT = `
  const c = document.querySelector('[data-update-state]');
  const sidebar = document.querySelector('[data-testid=sidebar]').getBoundingClientRect();
  const cut = [...c.querySelectorAll('p')].filter((p) => p.scrollWidth > p.clientWidth + 1).map((p) => p.textContent);
  for (const b of c.querySelectorAll('button')) {
    const r = b.getBoundingClientRect();
    if (r.left < 0 || r.right > innerWidth || r.bottom > innerHeight) cut.push('button ' + (b.textContent.trim() || b.title));
  }
  if (c.getBoundingClientRect().left < sidebar.right) cut.push('over the sidebar');
  return cut;
`;

test('the one-line card in a small window shows its title and text whole, at font scale 1 and 1.5', async () => {
  await fixture.post('reset');
  const app = await launchApp();
  try {
    const { session } = app;
    await atSmallestWindow(session);
    await session.waitFor('return window.__DW_TEST_FRAME__ && window.__DW_TEST_FRAME__.settings.getState().hasHydrated');
    await session.waitFor('const c = document.querySelector("[data-update-state=available]"); return !!c && c.dataset.oneLine === "true"', { timeout: 20000 });
    for (const scale of [1, 1.5]) {
      await session.execute('window.__DW_TEST_FRAME__.settings.getState().setFontScale(arguments[0]); return true', scale);
      await session.waitFor(`return document.documentElement.style.fontSize === "${scale * 16}px"`);
      await new Promise((r) => setTimeout(r, 300));
      assert.deepEqual(await session.execute(CARD_CUT), [], `font scale ${scale}`);
      await saveShot(session, `updater-one-line-${scale}`);
    }
  } finally {
    await app.close();
  }
});
