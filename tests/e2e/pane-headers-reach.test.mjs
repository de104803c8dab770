// The catalog's and the thread's headers at the window's minimum size (800 by
// 600), at the default font scale and at 1.5. The two panes do not both fit
// there: an open thread takes the catalog's place, and "Back to catalog"
// shows the catalog again. Every button and text box of the thread's header
// (with the thread open) and of the catalog's (after going back), and every
// item of the catalog's view-mode menu where the modes are folded into one,
// lies inside its pane and is the element under the pointer there. Saves
// screenshots of both at that size, light and dark.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, atSmallestWindow, homeWithSettings, launchApp, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

// No update banner over the panes' lower corner.
const fixture = fixtureForFile({ updateBanner: false });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Names the controls under `root` that the user cannot reach: cut by their
// pane's edges, outside the window, or covered by something else.
const UNREACHABLE = `
  const [rootCss, paneCss] = arguments;
  const root = document.querySelector(rootCss);
  const pane = document.querySelector(paneCss).getBoundingClientRect();
  const name = (el) => (el.getAttribute('aria-label') || el.getAttribute('title') || el.getAttribute('placeholder') || el.textContent).trim().slice(0, 40);
  const bad = [];
  for (const el of root.querySelectorAll('a, button, input')) {
    if (el.getClientRects().length === 0) continue;
    const r = el.getBoundingClientRect();
    const inside = r.left >= pane.left - 0.5 && r.right <= pane.right + 0.5 && r.top >= pane.top - 0.5 && r.bottom <= Math.min(pane.bottom, innerHeight) + 0.5;
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (!inside) bad.push(name(el) + ' (cut)');
    else if (!hit || !(hit === el || el.contains(hit))) bad.push(name(el) + ' (covered)');
  }
  return bad;
`;

for (const theme of ['light', 'dark']) {
  test(`every control of the catalog and thread headers is reachable at 800 by 600 (${theme})`, async () => {
    const app = await launchApp({ home: homeWithSettings({ theme }) });
    try {
      const { session } = app;
      await atSmallestWindow(session);
      await session.get(`${appOrigin}/board/g/thread/100050000`);
      await session.waitFor('return document.querySelectorAll("[data-testid=thread-card]").length >= 20', { timeout: 30000 });
      await session.waitFor('return !!document.querySelector("[data-testid=thread-rows] [data-post-no]")', { timeout: 30000 });
      for (const scale of [1, 1.5]) {
        await session.execute('window.__DW_TEST_FRAME__.settings.getState().setFontScale(arguments[0]); return true', scale);
        await session.waitFor('return document.querySelector("[data-testid=board-layout]").dataset.panes === "thread"');
        await sleep(500);
        await saveShot(session, `headers-800x600-scale${scale * 100}-${theme}`);
        assert.deepEqual(await session.execute(UNREACHABLE, '[data-testid=thread-header]', '[data-testid=thread-pane]'), [], `thread header, font scale ${scale}`);
        assert.deepEqual(await session.execute(UNREACHABLE, '[data-testid=thread-pane] > div:first-child', '[data-testid=thread-pane]'), [], `"Back to catalog", font scale ${scale}`);
        await session.click(await session.find('[data-testid=back-to-catalog]'));
        await session.waitFor('return document.querySelector("[data-testid=board-layout]").dataset.panes === "catalog"');
        await sleep(400);
        await saveShot(session, `headers-800x600-scale${scale * 100}-${theme}-catalog`);
        const catalog = ['[data-testid=catalog-header]', '[data-testid=catalog-pane]'];
        assert.deepEqual(await session.execute(UNREACHABLE, ...catalog), [], `catalog header, font scale ${scale}`);
        // Where the modes are folded into a menu, each of its items is reachable too.
        const menu = await session.execute('return !!document.querySelector("[data-testid=catalog-header] button[aria-label=\\"View mode\\"]")');
        if (menu) {
          await session.click(await session.find('[data-testid=catalog-header] button[aria-label="View mode"]'));
          await session.waitFor('return document.querySelectorAll("[data-testid=catalog-header] [role=option]").length === 5');
          assert.deepEqual(await session.execute(UNREACHABLE, '[data-testid=catalog-header] [role=listbox]', '[data-testid=catalog-pane]'), [], `view-mode menu, font scale ${scale}`);
          await saveShot(session, `headers-800x600-scale${scale * 100}-${theme}-modes`);
          await session.click(await session.find('[data-testid=catalog-header] [role=option][data-value=compact]'));
          await session.waitFor('return document.querySelector("[data-mode]")?.dataset.mode === "compact"');
          await session.click(await session.find('[data-testid=catalog-header] button[aria-label="View mode"]'));
          await session.click(await session.find('[data-testid=catalog-header] [role=option][data-value=catalog]'));
          await session.waitFor('return document.querySelector("[data-mode]")?.dataset.mode === "catalog"');
        }
        await session.execute('history.back(); return true');
        await session.waitFor('return !!document.querySelector("[data-testid=thread-rows] [data-post-no]")', { timeout: 30000 });
      }
    } finally {
      await app.close();
    }
  });
}
