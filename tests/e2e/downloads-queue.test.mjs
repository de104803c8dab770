// The download queue and the Downloads page in the real host, against the
// fixture's download files: two at a time, cancel and retry, a relayed file
// fetched with the proxy's token, and a chosen folder kept across runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { dataFolderName, launchApp, makeHome, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

const origin = () => `http://127.0.0.1:${fixture.ports.proxy}`;
const stallUrl = (name, size = 300000) => `${origin()}/files/stall/${name}?size=${size}&after=4096`;

async function fixtureState() {
  return (await fetch(`${fixture.control}/state`)).json();
}

// Opens the Downloads page (a route change inside the page, as a link does).
async function openDownloadsPage(session) {
  await session.waitFor('return !!window.__DW_TEST_DOWNLOADS__ && !!window.__DW_TEST_FRAME__');
  await session.execute('window.history.pushState({}, "", "/downloads"); window.dispatchEvent(new PopStateEvent("popstate")); return true');
  await session.waitFor('return !!Array.from(document.querySelectorAll("h1")).find((h) => h.textContent === "Downloads")');
}

const enqueue = (session, request) =>
  session.executeAsync('const [r, done] = arguments; window.__DW_TEST_DOWNLOADS__.enqueue(r).then(() => done(null), (e) => done(String(e)))', request);

const items = (session) =>
  session.execute('return window.__DW_TEST_DOWNLOADS__.store.getState().items.map(({ filename, status, destPath, error, downloadedBytes, totalBytes }) => ({ filename, status, destPath, error, downloadedBytes, totalBytes }))');

const statusesAre = (session, expected) =>
  session.waitFor(
    `const want = arguments[0];
     const got = Object.fromEntries(window.__DW_TEST_DOWNLOADS__.store.getState().items.map((i) => [i.filename, i.status]));
     return Object.entries(want).every(([k, v]) => got[k] === v) && got;`,
    { timeout: 20000, args: [expected] },
  );

async function clickRowButton(session, filename, label) {
  const clicked = await session.execute(
    `const [name, label] = arguments;
     const card = Array.from(document.querySelectorAll('[data-download-id]')).find((c) => c.querySelector('.truncate')?.textContent === name);
     const button = card && Array.from(card.querySelectorAll('button')).find((b) => b.textContent === label);
     if (!button || button.disabled) return false;
     button.click();
     return true;`,
    filename,
    label,
  );
  assert.ok(clicked, `${label} of ${filename}`);
}

test('two stalled downloads hold both slots and a third waits; cancel, retry, and the page shows each state', async () => {
  await fixture.post('reset', {});
  const app = await launchApp();
  try {
    const { session, home } = app;
    await openDownloadsPage(session);
    const videos = join(home, 'Downloads', 'Driftwell', 'Videos');

    assert.equal(await enqueue(session, { url: stallUrl('first.webm') }), null);
    assert.equal(await enqueue(session, { url: stallUrl('second.webm') }), null);
    assert.equal(await enqueue(session, { url: stallUrl('third.webm', 200000) }), null);
    await statusesAre(session, { 'first.webm': 'downloading', 'second.webm': 'downloading', 'third.webm': 'queued' });
    await session.waitFor('return document.body.textContent.includes("2 active · 1 queued · 0 failed")');
    for (let i = 0; i < 100 && (await fixtureState()).held < 2; i++) await new Promise((r) => setTimeout(r, 50));
    assert.equal((await fixtureState()).held, 2, 'the third is not requested while both slots are taken');

    assert.deepEqual(await fixture.post('release', { path: '/files/stall/first' }), { released: 1, waiting: 1 });
    await statusesAre(session, { 'first.webm': 'completed', 'third.webm': 'downloading' });
    assert.equal(statSync(join(videos, 'first.webm')).size, 300000);
    assert.ok(!existsSync(join(videos, 'first.webm.part')));

    // Cancel, then retry at once: a new attempt, which the old one's end does not touch.
    await clickRowButton(session, 'second.webm', 'Cancel');
    await statusesAre(session, { 'second.webm': 'canceled' });
    await clickRowButton(session, 'second.webm', 'Retry');
    await statusesAre(session, { 'second.webm': 'downloading' });
    await new Promise((r) => setTimeout(r, 500));
    assert.equal((await items(session)).find((i) => i.filename === 'second.webm').status, 'downloading');
    for (let i = 0; i < 100 && (await fixtureState()).held !== 2; i++) await new Promise((r) => setTimeout(r, 50));
    assert.equal((await fixtureState()).held, 2, 'the retry is a new request, the cancelled one is gone');

    // A failed one, a running one with progress, and the completed one.
    assert.equal(await fixture.post('release', { path: '/files/stall/third' }).then((r) => r.released), 1);
    await statusesAre(session, { 'third.webm': 'completed' });
    assert.equal(statSync(join(videos, 'third.webm')).size, 200000);
    assert.equal(await enqueue(session, { url: `${origin()}/files/status/404`, filename: 'missing.png' }), null);
    await statusesAre(session, { 'missing.png': 'failed' });

    const text = await session.execute('return document.querySelector("[aria-label=\'Download list\']").innerText');
    assert.match(text, /missing\.png\s+FAILED · 0 B · download failed: HTTP 404 Not Found/);
    assert.match(text, /second\.webm\s+DOWNLOADING · /);
    assert.match(text, /first\.webm\s+COMPLETED · 293 KB \/ 293 KB/);
    await session.waitFor('return document.body.textContent.includes("1 active · 0 queued · 1 failed")');
    const buttons = await session.execute(
      `return Object.fromEntries(Array.from(document.querySelectorAll('[data-download-id]')).map((c) => [
         c.querySelector('.truncate').textContent,
         Array.from(c.querySelectorAll('button')).filter((b) => !b.disabled).map((b) => b.textContent).join(','),
       ]))`,
    );
    assert.deepEqual(buttons, {
      'missing.png': 'Retry,Remove',
      'third.webm': 'Reveal,Open,Remove',
      'second.webm': 'Cancel,Remove',
      'first.webm': 'Reveal,Open,Remove',
    });
    await session.execute('window.scrollTo(0, 0); document.querySelector("[aria-label=\'Download list\']").scrollIntoView({ block: "start" }); return true');
    await saveShot(session, 'downloads-page');

    await fixture.post('release', { count: 5 });
    await statusesAre(session, { 'second.webm': 'completed' });
    assert.equal(statSync(join(videos, 'second.webm')).size, 300000);
    assert.deepEqual(readdirSync(videos).sort(), ['first.webm', 'second.webm', 'third.webm']);
  } finally {
    await app.close();
    await fixture.post('reset', {});
  }
});

test('a relayed file is downloaded with the proxy token; a folder the user chose stays allowed after a restart', async () => {
  await fixture.post('reset', {});
  const home = makeHome();
  const chosen = join(home, 'Media', 'Boards');
  const other = join(home, 'Elsewhere');
  mkdirSync(chosen, { recursive: true });
  mkdirSync(other, { recursive: true });
  // The host's own record, as a folder dialog of an earlier run left it.
  const dataDir = join(home, '.local', 'share', dataFolderName);
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(join(dataDir, 'download-folders.json'), JSON.stringify({ folders: [chosen] }));

  const app = await launchApp({ home });
  try {
    const { session } = app;
    await openDownloadsPage(session);
    const setFolder = (folder) =>
      session.execute('window.__DW_TEST_FRAME__.settings.getState().setDownloadsDirectory(arguments[0]); return true', folder);

    await setFolder(chosen);
    const relay = `${origin()}/api/img/8kun/file_store/1700000000123.jpg`;
    assert.equal(await enqueue(session, { url: relay }), null);
    await statusesAre(session, { '1700000000123.jpg': 'completed' });
    const saved = join(chosen, 'Images', '1700000000123.jpg');
    assert.ok(statSync(saved).size > 100);
    const log = await (await fetch(`${fixture.control}/log?path=/api/img/*`)).json();
    assert.equal(log.entries.length, 1);
    assert.ok(log.entries[0].headers['x-app-token'], 'the relay request carried the token');

    // A folder the user never chose is refused before anything is written.
    await setFolder(other);
    assert.equal(await enqueue(session, { url: `${origin()}/files/large/notes.txt?size=100` }), null);
    await statusesAre(session, { 'notes.txt': 'failed' });
    const failed = (await items(session)).find((i) => i.filename === 'notes.txt');
    assert.match(failed.error, /Downloads folder or a folder chosen for downloads/);
    assert.deepEqual(readdirSync(other), []);

    // Arguments that are no JSON reach the page as such.
    const malformed = await session.executeAsync(
      `const done = arguments[0];
       fetch('ipc://localhost/downloads_start?key=' + encodeURIComponent(window.__DW_IPC_KEY__) + '&kind=json', { method: 'POST', body: '{"url": ' })
         .then(async (r) => done([r.status, await r.text()]), (e) => done(String(e)));`,
    );
    assert.equal(malformed[0], 400);
    assert.match(malformed[1], /^invalid JSON arguments for command `downloads_start`: parse error/);
  } finally {
    await app.close();
  }
});
