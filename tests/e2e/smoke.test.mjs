import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { launchApp, saveShot, appOrigin } from './harness.mjs';

function windowTitles() {
  try {
    return execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
  } catch {
    return '';
  }
}

test('the app opens its window on the embedded page and survives a reload on a deep route', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    assert.equal(await session.title(), 'Driftwell');
    assert.match(await session.url(), /^driftwell:\/\/localhost\//);
    assert.match(windowTitles(), /"Driftwell"/);
    const rect = await session.windowRect();
    assert.ok(rect.width >= 800 && rect.height >= 600, `window is ${rect.width}x${rect.height}`);
    // The page's sheet is built for this engine: what it leaves unprefixed, the engine reads so.
    assert.deepEqual(
      await session.execute("return [CSS.supports('backdrop-filter', 'blur(2px)'), CSS.supports('color', 'light-dark(red, blue)')]"),
      [true, true],
    );

    await session.get(`${appOrigin}/settings?__dw_reload=x`);
    await session.waitFor('return document.querySelector("#root") && document.querySelector("#root").children.length > 0');
    assert.equal(await session.title(), 'Driftwell');
    assert.match(await session.url(), /\/settings/);
    // The view stays on the app's scheme and opens no windows.
    await session.execute('location.href = "https://example.com/elsewhere"; return true;');
    await new Promise((r) => setTimeout(r, 500));
    assert.match(await session.url(), /^driftwell:\/\/localhost\/settings/);
    assert.equal(await session.execute('return window.open("driftwell://localhost/") === null'), true);

    const file = await saveShot(session, 'smoke');
    assert.ok(file.endsWith('.png'));
  } finally {
    await app.close();
  }
});
