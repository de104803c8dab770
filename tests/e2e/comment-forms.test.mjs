// Comments as the boards write them, in the real host: the showcase thread's
// forms (markup nested in greentext, anchors with more attributes, catalog
// links, a ban note, an EXIF table, CR LF after breaks) show no tag or
// attribute text in the thread, in the catalog's teasers in every view mode
// or in the Markdown export; a quote link inside greentext opens its preview.
// Screenshots: the forms in dark and light, at 1400x900 and 800x600.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test tests/e2e/comment-forms.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { appOrigin, homeWithSettings, launchApp, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

const SHOWCASE = 100040000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Tag or attribute text of the boards' markup, entities left undecoded, stray carriage returns and
// the EXIF note's dead "Click here": none of it may reach the user.
const MARKUP_TEXT = String.raw`<\/?(a|b|br|em|font|i|pre|s|span|strong|table|td|th|tr|u|wbr)\b|\b(class|colspan|href|onclick|style|target)="|&(amp|gt|lt|quot|#0?39);|\r|Click here`;

/** The texts among `css` elements that show markup, with the post they are in. */
const markupShown = (session, css) =>
  session.execute(
    `const re = new RegExp(${JSON.stringify(MARKUP_TEXT)}, 'i');
     return [...document.querySelectorAll(${JSON.stringify(css)})]
       .filter((e) => re.test(e.textContent))
       .map((e) => (e.closest('[data-post-no], [data-thread]')?.outerHTML.slice(0, 60) ?? '') + ': ' + e.textContent.slice(0, 200));`,
  );

async function openShowcase(session) {
  await session.get(`${appOrigin}/board/g/thread/${SHOWCASE}`);
  await session.waitFor('return document.querySelectorAll("[data-testid=thread-rows] [id^=p]").length >= 50', { timeout: 30000 });
}

async function pointAt(session, css) {
  const [x, y] = await session.execute(
    `const e = document.querySelector(${JSON.stringify(css)}); e.scrollIntoView({ block: 'center' });
     const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
  );
  await session.mouse([{ type: 'pointerMove', origin: 'viewport', x, y, duration: 0 }]);
  await session.releaseActions();
}

/** Scrolls the post holding `text` to the top of the list, for a screenshot of the forms after it. */
const scrollToPostWith = (session, text) =>
  session.execute(
    `const post = [...document.querySelectorAll('[data-testid=thread-rows] [id^=p]')].find((p) => p.textContent.includes(${JSON.stringify(text)}));
     post.scrollIntoView({ block: 'start' }); return true;`,
  );

async function shootForms(session, name) {
  await scrollToPostWith(session, 'greentext holding a quote link');
  await sleep(500);
  await saveShot(session, `comment-forms-${name}`);
  await scrollToPostWith(session, 'Shot on a tripod');
  await sleep(500);
  await saveShot(session, `comment-forms-exif-${name}`);
}

test('the showcase thread shows its forms without markup, a quote link in greentext opens its preview, and the Markdown export is clean', async () => {
  const app = await launchApp();
  try {
    const { session, home } = app;
    await session.setWindowRect({ width: 1400, height: 900 }).catch(() => {});
    await openShowcase(session);

    // Open every EXIF table: its rows are text like any other.
    const toggles = await session.execute('const b = [...document.querySelectorAll(".comment-content button")].filter((e) => e.textContent === "Show EXIF data"); b.forEach((e) => e.click()); return b.length');
    assert.equal(toggles, 2);
    await session.waitFor('return document.querySelectorAll("[data-table-row]").length >= 24');
    const rows = await session.execute('return [...document.querySelectorAll("[data-table-row]")].map((r) => [...r.children].map((c) => c.textContent))');
    assert.ok(rows.some((r) => r[0] === 'Equipment Make' && r[1] === 'Canon'), JSON.stringify(rows.slice(0, 4)));
    assert.deepEqual(await markupShown(session, '.comment-content'), []);

    const ban = await session.execute('return [...document.querySelectorAll(".comment-content .text-red-700")].map((e) => [e.textContent, getComputedStyle(e).fontWeight])');
    assert.ok(ban.some(([text, weight]) => text === '(USER WAS BANNED FOR THIS POST)' && Number(weight) >= 700), JSON.stringify(ban));

    // The quote link inside "Read the sticky" greentext is a quote link: pointing at it opens the opening post's card.
    await session.execute(
      `const link = [...document.querySelectorAll('.comment-content button[data-quote]')]
         .find((b) => b.previousElementSibling?.textContent === '>Read the sticky: ' && b.previousElementSibling.className.includes('--greentext'));
       link.setAttribute('data-probe', 'greentext-quote'); return true;`,
    );
    await pointAt(session, '[data-probe=greentext-quote]');
    await session.waitFor(`return !!document.querySelector('[data-quote-preview="${SHOWCASE}"]')`);
    await saveShot(session, 'comment-forms-greentext-preview');
    await pointAt(session, '[data-testid=thread-rows]');

    await shootForms(session, 'dark-1400x900');
    await session.setWindowRect({ width: 800, height: 600 });
    await session.waitFor('return window.innerWidth <= 800');
    await shootForms(session, 'dark-800x600');

    await session.execute('[...document.querySelectorAll("button")].find((b) => b.getAttribute("aria-label") === "Export thread as Markdown").click(); return true');
    const downloads = join(home, 'Downloads');
    await session.waitFor('return document.body.innerText.includes("to Downloads")', { timeout: 15000 });
    const file = readdirSync(downloads).find((f) => f.endsWith('.md'));
    assert.equal(file, `g-${SHOWCASE}.md`);
    const md = readFileSync(join(downloads, file), 'utf8');
    assert.ok(!md.includes('\r'), 'no carriage return in the Markdown');
    assert.doesNotMatch(md.replace(/!\[[^\]]*\]\([^)]*\)/g, ''), new RegExp(MARKUP_TEXT, 'i'));
    assert.match(md, /\n> Read the sticky: >>100040000\n/);
    assert.match(md, /\nFirst line\nsecond line\n> third, green\nfourth line\n/);
    assert.match(md, /\nEquipment Make: Canon\n/);
  } finally {
    await app.close();
  }
});

test('the showcase forms in the light theme', async () => {
  const app = await launchApp({ home: homeWithSettings({ theme: 'light' }) });
  try {
    const { session } = app;
    await session.setWindowRect({ width: 1400, height: 900 }).catch(() => {});
    await openShowcase(session);
    await session.execute('[...document.querySelectorAll(".comment-content button")].filter((e) => e.textContent === "Show EXIF data").forEach((e) => e.click()); return true');
    await shootForms(session, 'light-1400x900');
    await session.setWindowRect({ width: 800, height: 600 });
    await session.waitFor('return window.innerWidth <= 800');
    await shootForms(session, 'light-800x600');
  } finally {
    await app.close();
  }
});

test("the showcase's catalog teaser shows no markup in any view mode", async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/g`);
    await session.waitFor(`return !!document.querySelector('[data-thread="${SHOWCASE}"]')`, { timeout: 40000 });
    const modes = { Grid: 'catalog', Gallery: 'gallery', Large: 'large', List: 'list', Compact: 'compact' };
    for (const [label, mode] of Object.entries(modes)) {
      await session.execute(`document.querySelector('[role=group] button[aria-label="${label}"]').click(); return true`);
      await session.waitFor(`return document.querySelector('[data-mode]')?.dataset.mode === '${mode}' && !!document.querySelector('[data-thread="${SHOWCASE}"]')`);
      const card = `[data-thread="${SHOWCASE}"]`;
      const text = await session.execute(`return document.querySelector('${card}').textContent`);
      if (mode !== 'gallery') assert.ok(text.includes('Fixture thread showing every comment form'), `${mode}: ${text.slice(0, 200)}`);
      assert.deepEqual(await markupShown(session, card), [], mode);
      if (mode === 'list') {
        assert.ok(text.includes('(USER WAS WARNED FOR THIS POST)'), text.slice(0, 400));
        await session.execute(`document.querySelector('${card}').scrollIntoView({ block: 'start' }); return true`);
        await sleep(400);
        await saveShot(session, 'comment-forms-catalog-list');
      }
    }
  } finally {
    await app.close();
  }
});
