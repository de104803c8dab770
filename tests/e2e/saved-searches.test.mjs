// Saved searches in the real host against the fixture: a search added on the
// page over a board of the fixture finds its thread on "Scan Now" (the
// patterns run in the page's worker under the page's own policy), the
// sidebar badge counts the new match, a pattern that runs away on a
// backtracking engine runs in one pass beside it (nothing overruns its time
// budget), and the searches and matches are back after a restart.
// With a private session bus and a recording notification service: the
// granted permission brings the scan's desktop notification to the service,
// and the grant is remembered across a restart; a refusal delivers nothing.
//
//   DW_TEST_BUILD=build/test xvfb-run -a node --test tests/e2e/saved-searches.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { dataFolderName, launchApp, makeHome, saveShot, startNotificationBus } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

async function openPage(session) {
  await session.waitFor('return !!document.querySelector("nav, aside")');
  await session.execute(`history.pushState(null, '', '/filter-watcher'); window.dispatchEvent(new PopStateEvent('popstate'));`);
  await session.waitFor(`return [...document.querySelectorAll('h1')].some((h) => h.textContent === 'Filter Watcher')`);
}

const text = (session) => session.execute('return document.body.innerText');
// The entry sits in the sidebar's Library group, which opens on a click.
const badge = (session) =>
  session.execute(`const group = [...document.querySelectorAll('button[aria-expanded]')].find((b) => b.textContent.includes('Library'));
    if (group && group.getAttribute('aria-expanded') === 'false') group.click();
    const a = [...document.querySelectorAll('a')].find((e) => e.getAttribute('href') === '/filter-watcher');
    return a?.querySelector('[data-testid=nav-badge]')?.textContent ?? null;`);


test('a saved search finds a fixture thread on "Scan Now", the badge counts it, and it is kept across a restart', async () => {
  const home = makeHome('dw-e2e-searches-');
  let app = await launchApp({ home });
  let threadNo;
  try {
    const { session } = app;
    await session.waitFor('return !!window.__DW_TEST_DATA__');
    const op = await session.executeAsync(`const done = arguments[arguments.length - 1];
      window.__DW_TEST_DATA__.fetchCatalogThreads('g', false, '4chan').then(
        (ops) => done(ops.find((o) => o.sub && /^[A-Za-z]{4,}/.test(o.sub.replace(/&[a-z#0-9]+;/g, '')))),
        (e) => done({ error: String(e) }));`);
    assert.ok(op && !op.error, `a /g/ thread with a subject: ${JSON.stringify(op)}`);
    threadNo = op.no;
    const word = op.sub.match(/^[A-Za-z]{4,}/)[0];
    // The thread's subject word, anchored to the start of the text (the subject comes first).
    const pattern = `^${word}`;

    await openPage(session);
    await session.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent === '/g/')`, { timeout: 20000 });
    await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent === '/g/').click();`);
    await session.sendKeysTo(await session.find('input[placeholder="Regex pattern (e.g. react|nextjs)"]'), pattern);
    await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent === 'Add').click();`);
    // A pattern that runs away on a backtracking engine, over the same board.
    await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent === '/g/').click();`);
    await session.sendKeysTo(await session.find('input[placeholder="Regex pattern (e.g. react|nextjs)"]'), '^(\\w+\\s?)+$x');
    await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent === 'Add').click();`);
    await session.waitFor(`return document.body.innerText.includes('Patterns (2)')`);

    const started = Date.now();
    await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent === 'Scan Now').click();`);
    await session.waitFor(`return document.querySelectorAll('[data-testid=watcher-match]').length > 0`, { timeout: 30000 });
    await session.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Scan Now')`, { timeout: 30000 });
    assert.ok(Date.now() - started < 25000, 'the scan ends in time');
    const rows = await session.execute(`return [...document.querySelectorAll('[data-testid=watcher-match]')].map((a) => a.getAttribute('href'))`);
    assert.ok(rows.includes(`/board/g/thread/${threadNo}`), `the thread is among the matches: ${rows}`);
    const n = rows.length;
    await badge(session);
    await session.waitFor(`return ${JSON.stringify(String(n))} === (${JSON.stringify('')} + ([...document.querySelectorAll('a')].find((e) => e.getAttribute('href') === '/filter-watcher')?.querySelector('[data-testid=nav-badge]')?.textContent ?? ''))`);
    assert.match(await text(session), new RegExp(`Matches \\(${n} new\\)`));
    await saveShot(session, 'saved-searches-matches');

    await session.execute(`[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent.startsWith('Patterns')).click();`);
    await session.waitFor(`return document.querySelectorAll('[data-testid=watcher-pattern]').length === 2`);
    const flagged = await session.execute(
      `return [...document.querySelectorAll('[data-testid=watcher-pattern]')].map((r) => !!r.querySelector('[role=status]'))`,
    );
    // The pattern that backtracks without end on a backtracking engine runs in one pass on the
    // linear-time one: neither search overran its time budget.
    assert.deepEqual(flagged, [false, false]);
    await saveShot(session, 'saved-searches-patterns');

    // Opening the match marks it seen and lowers the badge.
    await session.execute(`[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent.startsWith('Matches')).click();`);
    await session.execute(`document.querySelector('[data-testid=watcher-match][href="/board/g/thread/${threadNo}"]').click();`);
    await session.waitFor(`return location.pathname === '/board/g/thread/${threadNo}'`);
    await badge(session);
    await session.waitFor(
      `const a = [...document.querySelectorAll('a')].find((e) => e.getAttribute('href') === '/filter-watcher');
       const b = a?.querySelector('[data-testid=nav-badge]'); return ${n - 1} === 0 ? !b : b?.textContent === '${n - 1}';`,
    );
  } finally {
    await app.close();
  }

  app = await launchApp({ home });
  try {
    const { session } = app;
    await openPage(session);
    await session.waitFor(`return document.body.innerText.includes('Patterns (2)')`);
    await session.waitFor(`return !!document.querySelector('[data-testid=watcher-match][href="/board/g/thread/${threadNo}"]')`);
  } finally {
    await app.close();
  }
});

const permissionRecord = (home) => {
  try {
    return JSON.parse(readFileSync(join(home, '.local/share', dataFolderName, 'notification-permission.json'), 'utf8'));
  } catch {
    return null;
  }
};

const hasButton = (session, label) =>
  session.execute(`return [...document.querySelectorAll('button')].some((b) => b.textContent === ${JSON.stringify(label)})`);

// Clicks the page's "Enable Alerts" button as the user would (a WebDriver click).
async function enableAlerts(session) {
  await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent === 'Enable Alerts').setAttribute('data-e2e', 'alerts')`);
  await session.click(await session.find('[data-e2e=alerts]'));
}

// A /g/ thread whose subject is plain words that begin no other opening post's text.
async function uniqueThread(session) {
  await session.waitFor('return !!window.__DW_TEST_DATA__');
  const op = await session.executeAsync(`const done = arguments[arguments.length - 1];
    window.__DW_TEST_DATA__.fetchCatalogThreads('g', false, '4chan').then((ops) => {
      const texts = ops.map((o) => (o.sub || '') + ' ' + (o.com || '').replace(/<[^>]*>/g, ''));
      done(ops.find((o) => /^[A-Za-z][A-Za-z0-9 ]{5,}$/.test(o.sub || '') && texts.filter((t) => t.startsWith(o.sub + ' ')).length === 1));
    }, (e) => done({ error: String(e) }));`);
  assert.ok(op && !op.error && op.no, `a /g/ thread with a plain, unique subject: ${JSON.stringify(op)}`);
  return op;
}

async function addSearch(session, name, pattern) {
  await session.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent === '/g/')`, { timeout: 20000 });
  await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent === '/g/').click();`);
  await session.sendKeysTo(await session.find('input[placeholder="Name (optional)"]'), name);
  await session.sendKeysTo(await session.find('input[placeholder="Regex pattern (e.g. react|nextjs)"]'), pattern);
  await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent === 'Add').click();`);
  await session.waitFor(`return document.body.innerText.includes('Patterns (1)')`);
}

async function scanFor(session, threadNo) {
  // The app's own timer may be scanning already.
  await session.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Scan Now' && !b.disabled)`, { timeout: 30000 });
  await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent === 'Scan Now').click();`);
  await session.waitFor(`return !!document.querySelector('[data-testid=watcher-match][href="/board/g/thread/${threadNo}"]')`, { timeout: 30000 });
  await session.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Scan Now')`, { timeout: 30000 });
}

test('with notifications granted a scan hit reaches the desktop notification service, and the grant outlives a restart', async () => {
  const bus = await startNotificationBus();
  const home = makeHome('dw-e2e-notify-');
  let threadNo;
  try {
    // The test build answers the permission prompt for the user.
    let app = await launchApp({ home, env: { ...bus.env, DW_TEST_NOTIFICATION_ANSWER: 'allow' } });
    try {
      const { session } = app;
      const op = await uniqueThread(session);
      threadNo = op.no;
      assert.equal(await session.execute('return Notification.permission'), 'default');
      await openPage(session);
      await enableAlerts(session);
      await session.waitFor(`return Notification.permission === 'granted'`);
      await session.waitFor(`return ![...document.querySelectorAll('button')].some((b) => b.textContent === 'Enable Alerts')`);
      assert.deepEqual(permissionRecord(home), { origin: 'driftwell://localhost', permission: 'granted' });

      await addSearch(session, 'Fixture hit', `^${op.sub} `);
      await scanFor(session, threadNo);
      assert.equal(await session.execute('return document.querySelectorAll("[data-testid=watcher-match]").length'), 1);
      await badge(session);
      await session.waitFor(`return [...document.querySelectorAll('a')].find((e) => e.getAttribute('href') === '/filter-watcher')
        ?.querySelector('[data-testid=nav-badge]')?.textContent === '1'`);
      const [sent, ...more] = await bus.waitForNotifications(1);
      assert.deepEqual(
        { app: sent?.app, icon: sent?.icon, summary: sent?.summary, body: sent?.body, actions: sent?.actions },
        { app: 'Driftwell', icon: '', summary: 'Saved search hit: /g/', body: `Fixture hit matched No.${threadNo}`, actions: [] },
      );
      assert.equal(more.length, 0, 'one notification for the scan');
    } finally {
      await app.close();
    }

    // A second prompt would now be refused: the grant must come from the record.
    app = await launchApp({ home, env: { ...bus.env, DW_TEST_NOTIFICATION_ANSWER: 'deny' } });
    try {
      const { session } = app;
      assert.equal(await session.execute('return Notification.permission'), 'granted');
      await openPage(session);
      await session.waitFor(`return document.body.innerText.includes('Patterns (1)')`);
      assert.equal(await hasButton(session, 'Enable Alerts'), false);
      // Matches reported before the restart are reported again by its first
      // scan (the app's own at start, or this one).
      await scanFor(session, threadNo);
      const sent = await bus.waitForNotifications(2);
      assert.equal(sent.length, 2);
      assert.equal(sent[1].summary, 'Saved search hit: /g/');
      assert.equal(sent[1].body, `Fixture hit matched No.${threadNo}`);
    } finally {
      await app.close();
    }
  } finally {
    await bus.stop();
  }
});

test('a refused permission delivers nothing, keeps "Enable Alerts" and is not replayed as a refusal', async () => {
  const bus = await startNotificationBus();
  const home = makeHome('dw-e2e-notify-deny-');
  try {
    let app = await launchApp({ home, env: { ...bus.env, DW_TEST_NOTIFICATION_ANSWER: 'deny' } });
    try {
      const { session } = app;
      const op = await uniqueThread(session);
      await openPage(session);
      await enableAlerts(session);
      const deadline = Date.now() + 10000;
      while (!permissionRecord(home) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
      assert.deepEqual(permissionRecord(home), { origin: 'driftwell://localhost', permission: 'denied' });
      assert.notEqual(await session.execute('return Notification.permission'), 'granted');
      assert.equal(await hasButton(session, 'Enable Alerts'), true);

      await addSearch(session, 'Fixture hit', `^${op.sub} `);
      await scanFor(session, op.no);
      await new Promise((r) => setTimeout(r, 1500));
      assert.deepEqual(bus.notifications(), []);
    } finally {
      await app.close();
    }

    // The next run may ask again: the page reads "default", not "denied".
    app = await launchApp({ home, env: { ...bus.env, DW_TEST_NOTIFICATION_ANSWER: 'allow' } });
    try {
      assert.equal(await app.session.execute('return Notification.permission'), 'default');
    } finally {
      await app.close();
    }
  } finally {
    await bus.stop();
  }
});

test('with no session bus a granted scan still records its match and the host says once that notifications are off', async () => {
  const home = makeHome('dw-e2e-notify-nobus-');
  const app = await launchApp({
    home,
    env: { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`, DW_TEST_NOTIFICATION_ANSWER: 'allow' },
  });
  try {
    const { session } = app;
    const op = await uniqueThread(session);
    await openPage(session);
    await enableAlerts(session);
    await session.waitFor(`return Notification.permission === 'granted'`);
    await addSearch(session, 'Fixture hit', `^${op.sub} `);
    await scanFor(session, op.no);
    // A second search on the same thread: a second notification in a second scan.
    await session.sendKeysTo(await session.find('input[placeholder="Regex pattern (e.g. react|nextjs)"]'), `${op.sub.split(' ')[0]}`);
    await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent === '/g/').click();`);
    await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent === 'Add').click();`);
    await session.waitFor(`return document.body.innerText.includes('Patterns (2)')`);
    await scanFor(session, op.no);
    await session.waitFor(`return document.querySelectorAll('[data-testid=watcher-match]').length >= 2`);
    const said = () => app.log.join('').split('\n').filter((l) => l.includes('desktop notifications are off'));
    const end = Date.now() + 5000;
    while (said().length === 0 && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
    assert.equal(said().length, 1, app.log.join('').slice(-2000));
  } finally {
    await app.close();
  }
});
