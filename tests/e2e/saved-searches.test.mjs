// Saved searches in the real host against the fixture: a search added on the
// page over a board of the fixture finds its thread on "Scan Now" (the
// patterns run in the page's worker under the page's own policy), the
// sidebar badge counts the new match, a runaway pattern is stopped and
// flagged beside it (the page stays responsive), and the searches and matches are back after a restart.
//
//   DW_TEST_BUILD=build/test xvfb-run -a node --test tests/e2e/saved-searches.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp, makeHome, saveShot, startFixture } from './harness.mjs';

let fixture;
before(async () => {
  fixture = await startFixture();
});
after(async () => {
  await fixture?.stop();
});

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
    // A runaway pattern over the same board.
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
    // The runaway pattern backtracks without end over the catalog's long subjects; the anchored one is quick.
    assert.deepEqual(flagged, [false, true]);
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
