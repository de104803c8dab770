// The sidebar's board list, drawn only where it is in view, in the real web
// view: the entries drawn sit edge to edge as the whole list would lay them
// out, at 1400 by 900 and 800 by 600, at font scale 1 and after a switch to
// 1.5, at the top, in the middle and at the end; nothing scrolls sideways;
// Tab walks every entry in order from the filter box out to the controls
// below, and Shift+Tab comes back to the last. Saves screenshots of Home and of a board,
// at both sizes, in both themes, at font scale 1 and 1.5.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';
import { Keys } from './webdriver.mjs';

fixtureForFile({ updateBanner: false });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const TAB = '\uE004';

// The drawn entries of the board area, and what is wrong with how they lie.
const LAYOUT = `
  const area = document.querySelector('[data-testid=sidebar-boards]');
  const box = area.getBoundingClientRect();
  const drawn = [...area.querySelectorAll('[data-index]')]
    .map((el) => ({ i: Number(el.dataset.index), r: el.getBoundingClientRect(), el }))
    .sort((a, b) => a.i - b.i);
  const bad = [];
  for (let k = 1; k < drawn.length; k++) {
    const [a, b] = [drawn[k - 1], drawn[k]];
    if (b.i === a.i + 1 && Math.abs(b.r.top - a.r.bottom) > 1) bad.push('entry ' + b.i + ' at ' + (b.r.top - a.r.bottom).toFixed(1) + ' px from ' + a.i);
  }
  for (const { i, el } of drawn) {
    const link = el.querySelector('a');
    if (link && link.scrollHeight > link.clientHeight + 1) bad.push('entry ' + i + ' cut');
  }
  if (area.scrollWidth > area.clientWidth + 1) bad.push('the area scrolls sideways');
  // The entries in view: the first and last whose middle lies inside the area.
  const inView = drawn.filter(({ r }) => (r.top + r.bottom) / 2 > box.top && (r.top + r.bottom) / 2 < box.bottom).map(({ i }) => i);
  return { rows: Number(area.dataset.rows), drawnRows: area.querySelectorAll('li').length, inView, bad };
`;

const scrollArea = (session, where) =>
  session.execute(
    `const a = document.querySelector('[data-testid=sidebar-boards]');
     a.scrollTop = arguments[0] === 'end' ? a.scrollHeight : arguments[0] === 'middle' ? (a.scrollHeight - a.clientHeight) / 2 : 0;
     return true`,
    where,
  );

// What has the focus: its entry's index in the board area (null outside it), and its name.
const FOCUSED = `
  const el = document.activeElement;
  const area = document.querySelector('[data-testid=sidebar-boards]');
  const entry = el && el.closest('[data-index]');
  const inside = !!entry && area.contains(entry);
  const r = el.getBoundingClientRect(), box = area.getBoundingClientRect();
  return {
    index: inside ? Number(entry.dataset.index) : null,
    name: el.getAttribute('href') || el.getAttribute('title') || el.textContent.trim(),
    shown: r.top >= box.top - 1 && r.bottom <= box.bottom + 1,
  };
`;

test('the board list draws what is in view, lies as a whole would, and Tab walks all of it', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.waitFor('return window.__DW_TEST_FRAME__ && window.__DW_TEST_FRAME__.settings.getState().hasHydrated');
    await session.waitFor('const a = document.querySelector("[data-testid=sidebar-boards]"); return !!a && Number(a.dataset.rows) > 60');
    for (const [width, height] of [[1400, 900], [800, 600]]) {
      await session.setWindowRect({ width, height });
      for (const scale of [1, 1.5]) {
        await session.execute('window.__DW_TEST_FRAME__.settings.getState().setFontScale(arguments[0]); return true', scale);
        await session.execute('document.querySelector("[data-testid=sidebar-middle]").scrollTop = 0; return true');
        for (const where of ['top', 'middle', 'end']) {
          await scrollArea(session, where);
          await sleep(300);
          const name = `${width}x${height}, font scale ${scale}, ${where}`;
          const { rows, drawnRows, inView, bad } = await session.execute(LAYOUT);
          assert.deepEqual(bad, [], name);
          assert.ok(inView.length >= 3, `${name}: ${inView.length} entries in view`);
          // The view and a few rows beyond it, not the whole list.
          assert.ok(drawnRows <= inView.length + 12 && drawnRows < rows / 2, `${name}: ${drawnRows} of ${rows} rows drawn for ${inView.length} in view`);
          if (where === 'end') {
            const last = await session.execute(`const area = document.querySelector('[data-testid=sidebar-boards]');
              const li = [...area.querySelectorAll('li')].sort((a, b) => a.dataset.index - b.dataset.index).at(-1);
              // Where the window is short the sidebar's middle part scrolls too.
              li.scrollIntoView({ block: 'nearest' });
              const r = li.getBoundingClientRect();
              const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
              return [li.getAttribute('aria-posinset') === li.getAttribute('aria-setsize'), r.bottom <= area.getBoundingClientRect().bottom + 1, li.contains(hit)]`);
            assert.deepEqual(last, [true, true, true], `${name}: the last row is whole, in view and under the pointer`);
          }
        }
      }
    }
    await session.execute('window.__DW_TEST_FRAME__.settings.getState().setFontScale(1); return true');
    await scrollArea(session, 'top');

    // From the filter box, Tab walks every board row and group heading in order, each brought into view.
    await session.click(await session.find('input[placeholder="Filter boards..."]'));
    const groups = await session.execute('return document.querySelectorAll("[data-testid=sidebar-boards] section").length - 1');
    const rows = await session.execute('return Number(document.querySelector("[data-testid=sidebar-boards]").dataset.rows)');
    const walked = [];
    for (let i = 0; i < rows + groups + 1; i++) {
      await session.pressKeys([TAB]);
      const f = await session.execute(FOCUSED);
      if (f.index === null) {
        walked.push(f);
        break;
      }
      assert.ok(f.shown, `${f.name} is in view once focused`);
      walked.push(f);
    }
    const entries = walked.slice(0, -1);
    assert.equal(entries.length, rows + groups, JSON.stringify(walked.map((f) => f.name)));
    assert.ok(entries.every((f, k) => k === 0 || f.index > entries[k - 1].index), 'in the order of the list');
    assert.match(walked.at(-1).name, /^Switch source to /, 'then on to the controls below the list');
    await session.pressKeys([Keys.SHIFT, TAB]);
    assert.deepEqual(await session.execute(FOCUSED), entries.at(-1), 'Shift+Tab comes back to the last row');
    await saveShot(session, 'sidebar-list-last-row-focused');

  } finally {
    await app.close();
  }
});

test('screenshots of Home and a board at both sizes, in both themes, at font scale 1 and 1.5', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.waitFor('return window.__DW_TEST_FRAME__ && window.__DW_TEST_FRAME__.settings.getState().hasHydrated');
    for (const [page, ready] of [
      ['home', 'return document.querySelectorAll("[data-testid=board-card]").length > 20'],
      ['board', 'return document.querySelectorAll("[data-testid=thread-card]").length > 5'],
    ]) {
      if (page === 'board') await session.execute('document.querySelector("[data-testid=sidebar-boards] a[href=\\"/board/g\\"]").click(); return true');
      await session.waitFor(ready, { timeout: 20000 });
      for (const [w, h] of [[1400, 900], [800, 600]]) {
        await session.setWindowRect({ width: w, height: h });
        for (const theme of ['light', 'dark']) {
          for (const scale of [1, 1.5]) {
            await session.execute(
              'const s = window.__DW_TEST_FRAME__.settings.getState(); s.setTheme(arguments[0]); s.setFontScale(arguments[1]); return true',
              theme,
              scale,
            );
            await sleep(600);
            const { bad } = await session.execute(LAYOUT);
            assert.deepEqual(bad, [], `${page} ${w}x${h} ${theme} ${scale}`);
            await saveShot(session, `sidebar-list-${page}-${w}x${h}-${theme}-scale${scale * 100}`);
          }
        }
      }
      await session.execute('const s = window.__DW_TEST_FRAME__.settings.getState(); s.setTheme("light"); s.setFontScale(1); return true');
      await session.setWindowRect({ width: 1400, height: 900 });
    }
  } finally {
    await app.close();
  }
});
