// The Settings page in the real host against the fixture: one setting of each
// section survives a restart, the NSFW switch brings the NSFW boards into the
// sidebar at once, "Check Now" reports each answer of the update feed, and the
// About links reach the system opener; a sync pack is copied to the clipboard
// and, like a backup, exported into Downloads and imported into a fresh home;
// a refused file is announced as an alert.
// Screenshots of the page in each look.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { resolveConfig } from '../../tools/config/resolve.mjs';
import { appOrigin, launchApp, makeHome, openedUrls, readClipboard, saveShot, setInputFiles, sidebarBoardLinks, storeFile, waitForOpenedUrls, waitScale, withStores } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import { callCommand } from './channel-client.mjs';

const fixture = fixtureForFile();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A page load made while the first page still preloads its views cancels
// those loads, and the page's recovery from a failed chunk may then reload
// the first page over it. So the page is reached the way the app itself moves:
// in the page, without a load. Only a look chosen by the query needs a load,
// which is made again when a recovery reload replaced it.
const SETTLED = `if (document.querySelector("[data-testid=settings-view]")) return 'ready';
  return location.pathname !== '/settings' && location.search.includes('__dw_reload') ? 'replaced' : null;`;

async function openSettings(session, query = '') {
  for (let attempt = 1; ; attempt++) {
    if (query) await session.get(`${appOrigin}/settings${query}`);
    else await session.execute(`history.pushState(null, '', '/settings'); window.dispatchEvent(new PopStateEvent('popstate')); return true`);
    // A busy machine can take a while to load the page's code.
    const settled = await session.waitFor(SETTLED, { timeout: 30000 });
    if (settled === 'ready') return;
    assert.ok(attempt < 3, 'the settings page was replaced by a recovery reload three times');
  }
}

const css = (text) => JSON.stringify(text).slice(1, -1);
const switchCss = (label) => `button[role=switch][aria-label="${css(label)}"]`;
// A real pointer click, with the element first scrolled to the middle of the
// view (the update card sits in the bottom corner, where WebDriver's own
// scrolling would leave it).
async function clickCss(session, selector) {
  await session.execute(`document.querySelector(arguments[0]).scrollIntoView({ block: 'center' }); return true`, selector);
  await session.click(await session.find(selector));
}

/** Clicks the button of that text inside the named section (a real pointer click). */
async function clickButton(session, sectionTitle, text) {
  const id = await session.execute(
    `const [title, text] = arguments;
     const s = document.querySelector('[data-settings-section="' + title + '"]');
     const b = s && [...s.querySelectorAll('button')].find((e) => e.textContent.trim() === text);
     if (!b) return null;
     b.setAttribute('data-e2e-target', String(Math.random()));
     return b.getAttribute('data-e2e-target');`,
    sectionTitle,
    text,
  );
  assert.ok(id, `no button "${text}" in ${sectionTitle}`);
  await clickCss(session, `[data-e2e-target="${id}"]`);
}

async function choose(session, selector, option) {
  await clickCss(session, `button[aria-label="${css(selector)}"]`);
  const id = await session.waitFor(
    `const b = [...document.querySelectorAll('[role=option]')].find((o) => o.textContent.trim() === arguments[0]);
     if (!b) return null; b.setAttribute('data-e2e-target', 'option'); return 'option';`,
    { args: [option] },
  );
  await clickCss(session, `[data-e2e-target="${id}"]`);
}

const checked = (session, label) => session.execute(`return document.querySelector('${switchCss(label)}')?.getAttribute('aria-checked')`);
/** A section's outcome line: a status for a success, an alert for a failure or a refusal; either when no role is given. */
const lineCss = (title, role) =>
  ['status', 'alert']
    .filter((r) => !role || r === role)
    .map((r) => `[data-settings-section="${title}"] [role=${r}]`)
    .join(', ');
const statusOf = (session, title) => session.execute(`return document.querySelector('${lineCss(title)}')?.textContent ?? null`);

function stored(home, key) {
  try {
    const value = JSON.parse(readFileSync(storeFile(home), 'utf8'))[key];
    return value ? JSON.parse(value).state : null;
  } catch {
    return null;
  }
}

async function waitForStored(home, key, check, timeout = 10000) {
  const end = Date.now() + timeout * waitScale();
  while (Date.now() < end) {
    const s = stored(home, key);
    if (s && check(s)) return s;
    await sleep(100);
  }
  assert.fail(`${key} was not saved as expected: ${JSON.stringify(stored(home, key))}`);
}

const SWITCHES = [
  // [section, switch] turned from its default
  ['Layout', 'Thumbnail on Right'],
  ['Content', 'Reduce Motion'],
  ['Media', 'Autoplay GIFs'],
  ['Data', 'Stats Tracking'],
  ['Archive Rescue', 'Auto-Save Dying Threads'],
];

test('one setting of each section survives a restart of the host', async () => {
  await fixture.post('reset');
  const home = makeHome();
  let app = await launchApp({ home });
  const before = {};
  try {
    const { session } = app;
    await openSettings(session);
    await choose(session, 'Theme', 'Light');
    for (const [, label] of SWITCHES) {
      before[label] = await checked(session, label);
      await clickCss(session, switchCss(label));
    }
    await clickCss(session, switchCss('Show NSFW Content'));
    await session.waitFor('return !!document.querySelector(\'[data-settings-section="Source"]\')');
    await clickButton(session, 'Source', 'LainchanRead OnlyCyberpunk-themed imageboard');
    const pattern = await session.find('input[aria-label="New rule pattern"]');
    await session.sendKeysTo(pattern, '  kept rule  ');
    await clickButton(session, 'Filters', 'Add');

    await waitForStored(home, 'driftwell-settings-v1', (s) => s.selectedSource === 'lainchan' && s.theme === 'light' && s.autoSaveDyingThreads === true);
    await waitForStored(home, 'driftwell-filters-v1', (s) => s.filters.length === 1);
    await waitForStored(home, 'driftwell-stats-v1', (s) => s.trackingEnabled === true);
  } finally {
    await app.close();
  }

  app = await launchApp({ home });
  try {
    const { session } = app;
    await openSettings(session);
    await session.waitFor('return !document.documentElement.classList.contains("dark")');
    for (const [, label] of SWITCHES) {
      await session.waitFor(`return document.querySelector('${switchCss(label)}')?.getAttribute('aria-checked') === '${before[label] === 'true' ? 'false' : 'true'}'`);
    }
    const source = await session.execute(
      'return document.querySelector(\'[data-settings-section="Source"] button[aria-pressed="true"]\')?.textContent',
    );
    assert.match(source, /^Lainchan/);
    assert.equal(await session.execute('return document.querySelector("[data-filter-rule] input:not([type])")?.value'), 'kept rule');
  } finally {
    await app.close();
  }
});

test('the NSFW switch shows the NSFW boards of the fixture without a refresh', async () => {
  await fixture.post('reset');
  const app = await launchApp();
  try {
    const { session } = app;
    await openSettings(session);
    // The list draws only the rows in view: /b/ is looked for through the whole list.
    const hasRandom = async () => (await sidebarBoardLinks(session)).includes('/board/b');
    const until = async (wanted) => {
      const end = Date.now() + 15000 * waitScale();
      while ((await hasRandom()) !== wanted) {
        assert.ok(Date.now() < end, `/b/ ${wanted ? 'never listed' : 'still listed'}`);
        await new Promise((r) => setTimeout(r, 100));
      }
    };
    await session.waitFor('return document.querySelectorAll("[data-testid=sidebar-boards] a").length > 3');
    assert.equal(await hasRandom(), false);
    await clickCss(session, switchCss('Show NSFW Content'));
    await until(true);
    await clickCss(session, switchCss('Show NSFW Content'));
    await until(false);
  } finally {
    await app.close();
  }
});

test('"Check Now" reports what the update feed answers: available, none, failed', async () => {
  await fixture.post('reset');
  const home = makeHome();
  const app = await launchApp({ home });
  try {
    const { session } = app;
    await openSettings(session);
    const check = async (expected, role = 'status') => {
      await clickButton(session, 'Updater', 'Check Now');
      return session.waitFor(`const t = document.querySelector('${lineCss('Updater', role)}')?.textContent; return t && ${expected} ? t : null;`, { timeout: 20000 });
    };
    const noLine = `return !document.querySelector('${lineCss('Updater')}')`;
    assert.equal(await check('t.startsWith("Update ")'), 'Update 0.1.47 is available.');
    await saveShot(session, 'settings-updater-available');
    // Each line clears after 4 s; wait so the next outcome is its own.
    await session.waitFor(noLine, { timeout: 8000 });
    await fixture.post('update', { mode: 'none' });
    assert.equal(await check('t.startsWith("No ")'), 'No update available.');
    await session.waitFor(noLine, { timeout: 8000 });
    await fixture.post('fault', { path: '/downloads/latest.json', status: 500 });
    assert.match(await check('t.startsWith("Update check failed")', 'alert'), /^Update check failed: .+/);
    const log = await session.execute('return document.querySelector("[data-testid=updater-log]").innerText');
    for (const event of ['[manual.check]', '[manual.available]', '[manual.none]', '[manual.error]']) assert.ok(log.includes(event), `${event} in ${log}`);
  } finally {
    await app.close();
  }
});

test("About's links reach the system opener", async () => {
  // No update card over the page's bottom corner, where About sits.
  await fixture.post('reset');
  await fixture.post('update', { mode: 'none' });
  const home = makeHome();
  const app = await launchApp({ home });
  try {
    const { session } = app;
    await openSettings(session);
    for (const label of ['Contact Support', 'Email Support', 'Privacy Policy', 'Terms of Service']) {
      await clickButton(session, 'About', label);
    }
    const links = resolveConfig('demo').aboutLinks;
    const expected = [links.contactSupport, links.emailSupport, links.privacy, links.terms];
    const urls = await waitForOpenedUrls(home, 4);
    assert.deepEqual([...urls].sort(), [...expected].sort());
    assert.ok(expected[0].startsWith(`http://127.0.0.1:${fixture.ports.updates}/`), expected[0]);
    assert.equal(await statusOf(session, 'About'), null);
  } finally {
    await app.close();
  }
  assert.equal(openedUrls(home).length, 4);
});

test('harness: the clipboard is read back and a file input takes files from the test', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await openSettings(session);
    const text = `driftwell clipboard ${Date.now()} ✓`;
    const wrote = await callCommand(session, 'clipboard-manager|write_text', { text });
    assert.ok(wrote.ok, wrote.message);
    let read = '';
    for (let i = 0; i < 30 && read !== text; i++, await sleep(100)) read = readClipboard();
    assert.equal(read, text);

    await session.execute(`
      const input = document.createElement('input');
      input.type = 'file'; input.id = 'e2e-file'; input.accept = '.json';
      input.addEventListener('change', () => input.files[0].text().then((t) => (window.__dwRead = input.files[0].name + ':' + t)));
      document.body.append(input);
      return true;`);
    await setInputFiles(session, '#e2e-file', [{ name: 'pack.json', text: '{"version":1}', type: 'application/json' }]);
    assert.equal(await session.waitFor('return window.__dwRead'), 'pack.json:{"version":1}');
  } finally {
    await app.close();
  }
});

test('screenshots of the settings page in each look, and its sections in order', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    for (const [look, query, dark] of [
      ['dark', '?dw-theme=dark&dw-true-black=0', true],
      ['light', '?dw-theme=light&dw-true-black=0', false],
      ['true-black', '?dw-theme=dark&dw-true-black=1', true],
    ]) {
      await openSettings(session, query);
      await session.waitFor(`return document.documentElement.classList.contains("dark") === ${dark}`);
      const titles = await session.execute('return [...document.querySelectorAll("[data-settings-section]")].map((s) => s.dataset.settingsSection)');
      assert.deepEqual(titles, ["What's New (v0.1.46)", 'Appearance', 'Layout', 'Content', 'Filters', 'Media', 'Data', 'Updater', 'Archive Rescue', 'Cross-device Sync', 'Backup & Restore', 'Keyboard Shortcuts', 'About']);
      await sleep(300);
      await saveShot(session, `settings-${look}`);
      if (look === 'true-black') continue;
      for (const title of ['Layout', 'Filters', 'Data', 'Archive Rescue']) {
        await session.execute(`document.querySelector('[data-settings-section="${title}"]').scrollIntoView(); return true`);
        await sleep(200);
        await saveShot(session, `settings-${look}-${title.toLowerCase().replace(/\s+/g, '-')}`);
      }
    }
  } finally {
    await app.close();
  }
});

async function waitForDownload(home, pattern) {
  const dir = join(home, 'Downloads');
  const end = Date.now() + 15000;
  for (;;) {
    const name = readdirSync(dir).find((f) => pattern.test(f));
    if (name) return readFileSync(join(dir, name), 'utf8');
    if (Date.now() > end) assert.fail(`no ${pattern} in ${readdirSync(dir)}`);
    await sleep(100);
  }
}

const waitForStatus = (session, title, prefix, role = 'status') =>
  session.waitFor(
    `const t = document.querySelector('${lineCss(title, role)}')?.textContent; return t && t.startsWith(arguments[0]) ? t : null;`,
    { args: [prefix], timeout: 10000 },
  );

test('sync pack and backup: copied, exported into Downloads, and imported into a fresh home', async () => {
  // No update card over the page's bottom corner.
  await fixture.post('reset');
  await fixture.post('update', { mode: 'none' });
  const origin = makeHome();
  let app = await launchApp({ home: origin });
  let packText;
  let backupText;
  try {
    const { session } = app;
    await openSettings(session);
    await withStores(session, `async (s) => {
      for (const postNo of [11, 12]) {
        s.bookmarks.getState().addBookmark({ id: 'g/' + postNo, boardId: 'g', threadNo: 10, postNo, timestamp: Date.now(), postSnippet: 'kept ' + postNo });
      }
      s.filters.getState().addFilter({ enabled: true, type: 'regex', action: 'highlight', pattern: '^sync(ed)?$' });
      s.archives.getState().saveSnapshot({ boardId: 'tv', threadNo: 77, posts: [{ no: 77, resto: 0, sub: 'Moving day' }, { no: 78, resto: 77 }], bumpLimit: 300 });
    }`);
    await session.waitFor('return document.body.innerText.includes("Saved Archives (1)")');

    await clickButton(session, 'Cross-device Sync', 'Copy Pack');
    assert.equal(await waitForStatus(session, 'Cross-device Sync', 'Sync'), 'Sync pack copied to clipboard.');
    let copied = '';
    for (let i = 0; i < 30 && !copied.startsWith('{'); i++, await sleep(100)) copied = readClipboard();
    const fromClipboard = JSON.parse(copied);
    assert.ok(!copied.includes('\n'));
    assert.deepEqual(fromClipboard.bookmarks.map((b) => b.postNo), [12, 11]);

    await clickButton(session, 'Cross-device Sync', 'Export File');
    packText = await waitForDownload(origin, /^driftwell-sync-pack-\d{4}-\d{2}-\d{2}\.json$/);
    await clickButton(session, 'Backup & Restore', 'Export');
    backupText = await waitForDownload(origin, /^driftwell-backup-\d{4}-\d{2}-\d{2}\.json$/);
    const pack = JSON.parse(packText);
    assert.deepEqual([pack.bookmarks.length, pack.filters[0].pattern, pack.archiveMetadata[0].id], [2, '^sync(ed)?$', 'tv/77']);
    assert.deepEqual({ ...pack, exportedAt: null }, { ...fromClipboard, exportedAt: null });
    assert.equal(JSON.parse(backupText).bookmarks.length, 2);
  } finally {
    await app.close();
  }

  // A fresh home takes the pack file in.
  const fresh = makeHome();
  app = await launchApp({ home: fresh });
  try {
    const { session } = app;
    await openSettings(session);
    await setInputFiles(session, 'input[aria-label="Sync pack file"]', [{ name: 'pack.json', text: packText, type: 'application/json' }]);
    assert.equal(await waitForStatus(session, 'Cross-device Sync', 'Synced'), 'Synced 2 bookmarks, 1 filter, and 1 archive record.');
    await session.waitFor('return document.body.innerText.includes("Saved Archives (1)")');
    const got = await withStores(session, `async (s) => [
      s.bookmarks.getState().bookmarks.map((b) => b.id),
      s.filters.getState().filters.map((r) => r.pattern),
      s.archives.getState().snapshots.map((x) => [x.id, x.title, x.postCount, x.posts.length]),
    ]`);
    assert.deepEqual(got, [['g/12', 'g/11'], ['^sync(ed)?$'], [['tv/77', 'Moving day', 2, 0]]]);
    await waitForStored(fresh, 'driftwell-bookmarks-v1', (s) => s.bookmarks.length === 2);
    await waitForStored(fresh, 'driftwell-filters-v1', (s) => s.filters.length === 1);

    await setInputFiles(session, 'input[aria-label="Sync pack file"]', [{ name: 'pack.json', text: '[]', type: 'application/json' }]);
    assert.equal(
      await waitForStatus(session, 'Cross-device Sync', 'Unsupported', 'alert'),
      'Unsupported sync pack version. The file holds a list, not an object with a version.',
    );
    await session.execute(`document.querySelector('[data-settings-section="Cross-device Sync"]').scrollIntoView(); return true`);
    await sleep(200);
    await saveShot(session, 'settings-sync-backup-dark');
  } finally {
    await app.close();
  }

  // Another fresh home restores the backup: its bookmarks, and the status says what was and was not restored.
  const third = makeHome();
  app = await launchApp({ home: third });
  try {
    const { session } = app;
    await openSettings(session);
    await setInputFiles(session, 'input[aria-label="Backup file"]', [{ name: 'backup.json', text: backupText, type: 'application/json' }]);
    const said = await waitForStatus(session, 'Backup & Restore', 'Backup');
    assert.match(said, /^Backup restored successfully\. Applied 28 settings and added 2 bookmarks\. Filter rules in the file are not restored\.$/);
    // Each restored bookmark goes to the head in turn: the file's order reversed.
    await waitForStored(third, 'driftwell-bookmarks-v1', (s) => s.bookmarks.map((b) => b.id).join() === 'g/11,g/12');
    await session.execute(`document.querySelector('[data-settings-section="Backup & Restore"]').scrollIntoView(); return true`);
    await sleep(200);
    await saveShot(session, 'settings-backup-restored');
  } finally {
    await app.close();
  }
});
